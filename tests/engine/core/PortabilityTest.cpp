// The engine's stand-ins for standard facilities that some standard libraries lack (the browser
// build's): they must give the same answers as the standard ones wherever both exist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/BitCast.h"
#include "engine/core/FromChars.h"

namespace {

TEST(BitCast, GivesTheObjectRepresentationBothWays) {
    struct Case {
        float value;
        std::uint32_t bits;
    };
    const Case cases[] = {{1.0f, 0x3f800000u},
                          {-0.0f, 0x80000000u},
                          {0.0f, 0u},
                          {std::numeric_limits<float>::infinity(), 0x7f800000u},
                          {std::numeric_limits<float>::denorm_min(), 1u}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine::BitCast<std::uint32_t>(c.value), c.bits) << c.value;
        EXPECT_EQ(engine::BitCast<std::uint32_t>(engine::BitCast<float>(c.bits)), c.bits);
    }
    // A NaN's payload survives, which a conversion through arithmetic would not promise.
    EXPECT_EQ(engine::BitCast<std::uint32_t>(engine::BitCast<float>(0x7fc00123u)), 0x7fc00123u);
    EXPECT_EQ(engine::BitCast<std::uint64_t>(1.0), 0x3ff0000000000000ull);
}

struct ReadCase {
    const char* text;
    std::errc error;
    std::size_t consumed;  // where reading stopped (on failure: 0, nothing read)
    double value;          // when read
};

// std::from_chars' general format, case by case.
const ReadCase kReads[] = {
    {"1.5", std::errc(), 3, 1.5},
    {"-0.25", std::errc(), 5, -0.25},
    {"1e3", std::errc(), 3, 1000},
    {"5.", std::errc(), 2, 5},
    {".5", std::errc(), 2, 0.5},
    {"1.5s", std::errc(), 3, 1.5},  // stops at the first character that is not the number's
    {"0x1p3", std::errc(), 1, 0},   // no hexadecimal prefix in the general format
    {"-0x10", std::errc(), 2, -0.0},
    {"inf", std::errc(), 3, std::numeric_limits<double>::infinity()},
    {"+1", std::errc::invalid_argument, 0, 0},  // no leading '+'
    {" 1", std::errc::invalid_argument, 0, 0},  // no leading space
    {"", std::errc::invalid_argument, 0, 0},
    {".", std::errc::invalid_argument, 0, 0},
    {"e5", std::errc::invalid_argument, 0, 0},
};

template <class T, class Read>
void CheckReads(Read read, const char* which) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(std::string(which) + " \"" + c.text + "\"");
        const std::string text = c.text;
        T value = T(42);
        const auto [end, ec] = read(text.data(), text.data() + text.size(), value);
        EXPECT_EQ(ec, c.error);
        EXPECT_EQ(static_cast<std::size_t>(end - text.data()), c.consumed);
        if (c.error == std::errc()) {
            EXPECT_EQ(value, static_cast<T>(c.value));
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        } else {
            EXPECT_EQ(value, T(42)) << "a failed read leaves the value as it was";
        }
    }
    // "nan" reads as a NaN; a number too large for the type is out of range and leaves the value.
    const std::string nan = "nan", huge = "1e999";
    T value = T(7);
    EXPECT_EQ(read(nan.data(), nan.data() + 3, value).ec, std::errc());
    EXPECT_TRUE(std::isnan(value));
    value = T(7);
    const auto tooLarge = read(huge.data(), huge.data() + huge.size(), value);
    EXPECT_EQ(tooLarge.ec, std::errc::result_out_of_range);
    EXPECT_EQ(tooLarge.ptr, huge.data() + huge.size());
    EXPECT_EQ(value, T(7));
}

TEST(FromChars, ReadsTheGeneralFormatAsTheStandardDoes) {
    const auto engineFloat = [](const char* a, const char* b, float& v) {
        return engine::FromChars(a, b, v);
    };
    const auto engineDouble = [](const char* a, const char* b, double& v) {
        return engine::FromChars(a, b, v);
    };
    const auto portableFloat = [](const char* a, const char* b, float& v) {
        return engine::PortableFromChars(a, b, v);
    };
    const auto portableDouble = [](const char* a, const char* b, double& v) {
        return engine::PortableFromChars(a, b, v);
    };
    CheckReads<float>(engineFloat, "FromChars float");
    CheckReads<double>(engineDouble, "FromChars double");
    CheckReads<float>(portableFloat, "PortableFromChars float");
    CheckReads<double>(portableDouble, "PortableFromChars double");
}

TEST(FromChars, ReadsWhatTheGameWritesToTheLastBit) {
    // Seconds as the game's options carry them: every float printed with enough digits reads back
    // to the same bits.
    for (const float f : {0.1f, 1.0f / 3.0f, 16.6667f, 1e-7f, 100000.0f, 3.4028234e38f}) {
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", f);
        float back = 0;
        const auto [end, ec] = engine::PortableFromChars(text, text + std::strlen(text), back);
        EXPECT_EQ(ec, std::errc()) << text;
        EXPECT_EQ(engine::BitCast<std::uint32_t>(back), engine::BitCast<std::uint32_t>(f)) << text;
    }
}

}  // namespace
