// The stored forms' byte reader and writer: what is written reads back, a read never goes past the
// end and says what it was reading, varints are held to their width, and a codec's own context and
// wording reach the message.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/ByteReader.h"
#include "engine/core/ByteWriter.h"
#include "engine/core/ContentError.h"

using namespace engine;
using namespace std::string_literals;

namespace {

// Turns an outcome into text that can be compared: a ContentError gives its message, and a read
// that finishes gives "(read)", so a missing failure shows up as a plain mismatch. Other exception
// types aren't caught here and fail the test themselves.
std::string Message(const std::function<void()>& read) {
    try {
        read();
    } catch (const ContentError& e) {
        return e.what();
    }
    return "(read)";
}

}  // namespace

TEST(ByteReaderTest, WhatIsWrittenReadsBack) {
    std::string bytes;
    ByteWriter w(bytes);
    w.U8(0xFE);
    w.Le<int16_t>(-2);
    w.Le<uint32_t>(0xDEADBEEFu);
    w.Le<int64_t>(std::numeric_limits<int64_t>::min());
    // -0.15625 is -5/32, which a float holds exactly, so the comparison after reading can ask for
    // equality without a tolerance.
    w.F32(-0.15625f);
    w.F32(std::numeric_limits<float>::infinity());
    // The values sit at the edges of the encoding, which stores seven bits per byte: 127 is the
    // last to fit in one byte, 128 the first to need two, 300 becomes AC 02, and the all-ones
    // number takes ten bytes.
    for (const uint64_t v : {uint64_t{0}, uint64_t{127}, uint64_t{128}, uint64_t{300}, ~uint64_t{0}})
        w.Varint(v);
    w.Bytes("tail");
    EXPECT_EQ(w.size(), bytes.size());

    ByteReader r(bytes);
    EXPECT_EQ(r.U8("a"), 0xFE);
    EXPECT_EQ(r.Le<int16_t>("b"), -2);
    EXPECT_EQ(r.Le<uint32_t>("c"), 0xDEADBEEFu);
    EXPECT_EQ(r.Le<int64_t>("d"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(r.F32("e"), -0.15625f);
    EXPECT_TRUE(std::isinf(r.F32("f")));
    for (const uint64_t v : {uint64_t{0}, uint64_t{127}, uint64_t{128}, uint64_t{300}, ~uint64_t{0}})
        EXPECT_EQ(r.Varint("g"), v);
    // Peek leaves the position alone: the Take after it still gets all four letters, starting with
    // the 't' just seen.
    EXPECT_EQ(r.Peek("h"), 't');
    EXPECT_EQ(r.Take(4, "h"), "tail");
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReaderTest, LittleEndianAndPatchedInPlace) {
    std::string bytes;
    ByteWriter w(bytes);
    w.Le<uint32_t>(0);
    w.Bytes("xy");
    // The first argument is an offset into the bytes already written. Patching overwrites the four
    // placeholder bytes and leaves the length at 6, so the three zeros that follow bring it to 9.
    w.PatchLe<uint32_t>(0, 0x01020304u);
    EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01xy", 6));
    w.Zeros(3);
    EXPECT_EQ(bytes.size(), 9u);
}

TEST(ByteReaderTest, AReadPastTheEndFailsBeforeItMovesAndNamesWhatItRead) {
    const std::string three("\x81\x82\x83", 3);  // each byte says another follows
    // Messages are matched by a piece of their text, so a row may leave out the beginning. The
    // Skip row asks for 2^64-1 bytes: adding that to a position would wrap round, so the length
    // has to be compared with what is left. A varint is fetched byte by byte, which is why its row
    // reports 1 needed and 0 left after three good bytes.
    const struct {
        const char* what;
        std::function<void(ByteReader&)> read;
        std::string message;
    } cases[] = {
        {"a u32", [](ByteReader& r) { r.Le<uint32_t>("the count"); },
         "the data ends inside the count (4 bytes needed, 3 left)"},
        {"a float", [](ByteReader& r) { r.F32("the time"); }, "the time (4 bytes needed, 3 left)"},
        {"taking more", [](ByteReader& r) { r.Take(4, "the name"); }, "the name (4 bytes needed, 3 left)"},
        {"a length past any size", [](ByteReader& r) { r.Skip(~uint64_t{0}, "the body"); },
         "the body (18446744073709551615 bytes needed"},
        {"a varint cut off", [](ByteReader& r) { r.Varint("the length"); },
         "the data ends inside the length (1 bytes needed, 0 left)"},
        {"peeking at the end",
         [](ByteReader& r) {
             // Skipping exactly to the end is allowed; it is the Peek after it that has to fail.
             r.Skip(3, "x");
             r.Peek("a frame");
         },
         "the data ends inside a frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(three);
        const std::string message = Message([&] { c.read(r); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    ByteReader r(three);
    EXPECT_THROW(r.Le<uint32_t>("x"), ContentError);
    EXPECT_EQ(r.pos(), 0u) << "a failed read moves nothing";
    // The two low bytes, 81 then 82, give 0x8281, which shows that the failed four-byte read left
    // the position at 0.
    EXPECT_EQ(r.Le<uint16_t>("y"), 0x8281);
}

TEST(ByteReaderTest, VarintsAreHeldToTheirWidth) {
    const struct {
        const char* what;
        // Rows holding a zero byte carry the s suffix, because a string built from a bare literal
        // would stop at the first zero.
        std::string bytes;
        int bits;
        // Empty where the number must be refused: called with a width, Varint reports that by an
        // empty result instead of throwing. At 64 bits, nine bytes supply 63 bits, so the tenth
        // may add just one: 01 passes and 02 doesn't. At 31 bits, four bytes supply 28, so the
        // fifth may hold at most 07.
        std::optional<uint64_t> value;
    } cases[] = {
        {"one byte", "\x05", 64, 5},
        {"the largest 64-bit number", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 64, ~uint64_t{0}},
        {"a tenth byte past 64 bits", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x02", 64, std::nullopt},
        {"an eleventh byte", "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x81\x00"s, 64, std::nullopt},
        {"the largest 31-bit number", "\xFF\xFF\xFF\xFF\x07", 31, 0x7FFFFFFF},
        {"a fifth byte past 31 bits", "\xFF\xFF\xFF\xFF\x08", 31, std::nullopt},
        {"a padded zero within the width", "\x80\x80\x00"s, 31, 0},
        {"seven bits", "\x7F", 7, 127},
        {"a continuation past seven bits", "\x80\x01", 7, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(c.bytes);
        EXPECT_EQ(r.Varint("n", c.bits), c.value);
    }
    const std::string tooWide = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F";
    ByteReader r(tooWide);
    // Without a width argument, the same kind of bad number throws, and the message names both the
    // value being read and the 64-bit limit.
    EXPECT_EQ(Message([&] { r.Varint("the count"); }), "the count is not a number of at most 64 bits");
}

TEST(ByteReaderTest, ACodecPutsItsContextAndWordingIntoTheMessage) {
    // The two overrides act at different stages: ShortMessage words a read past the end, and
    // Describe then wraps that text, or the text given to Fail, in the codec's context.
    struct FrameReader : ByteReader {
        using ByteReader::ByteReader;
        int frame = 0;
        std::string Describe(const std::string& what) const override {
            return "play.fbplay: frame " + std::to_string(frame) + ": " + what;
        }
        std::string ShortMessage(uint64_t n, std::string_view what) const override {
            return "the file ends inside " + std::string(what) + " (" + std::to_string(n) + " needed)";
        }
    };
    FrameReader r(std::string_view("\x01", 1));
    // Set after construction and still found in the message, since Describe looks at the field
    // when the failure happens.
    r.frame = 7;
    EXPECT_EQ(Message([&] { r.Le<uint16_t>("the width"); }),
              "play.fbplay: frame 7: the file ends inside the width (2 needed)");
    EXPECT_EQ(Message([&] { r.Fail("a bad value"); }), "play.fbplay: frame 7: a bad value");
}

TEST(ByteReaderTest, Fnv1aTakesItsBytesInAnyPieces) {
    EXPECT_EQ(Fnv1a64::Of(""), Fnv1a64::kBasis);
    EXPECT_EQ(Fnv1a64::Of("a"), 0xAF63DC4C8601EC8Cull);  // the function's published value for "a"
    // The hash runs over one byte after another and keeps its state between calls, so the split
    // into "foo" and "bar" leaves no trace in the value.
    Fnv1a64 pieces;
    pieces.Add("foo");
    pieces.Add("bar");
    EXPECT_EQ(pieces.value(), Fnv1a64::Of("foobar"));
    EXPECT_EQ(Fnv1a64::Of("foobar"), 0x85944171F73967E8ull);
}
