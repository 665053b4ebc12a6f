/*
 * Decodes floats and varints through the bounds-checked integer reads, and sends failures through
 * one throw whose text a derived codec can reword.
 */
#include "engine/core/ByteReader.h"

#include <fmt/format.h>

#include "engine/core/BitCast.h"
#include "engine/core/ContentError.h"

namespace engine {

float ByteReader::F32(std::string_view what) {
    return BitCast<float>(Le<std::uint32_t>(what));
}

std::optional<std::uint64_t> ByteReader::Varint(std::string_view what, int bits) {
    std::uint64_t v = 0;
    for (int shift = 0; shift < bits; shift += 7) {
        const std::uint8_t b = U8(what);
        const int room = bits - shift;  // bits this byte may still fill
        // With bits = 64 the tenth byte has shift 63 and room 1, so only 0 or 1 passes; a
        // continuation bit is refused here too.
        if (room < 7 && b >= (1u << room)) return std::nullopt;
        v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
    // Reached only when bits is a multiple of 7: the last byte then has room 7 and skips the check
    // above.
    return std::nullopt;
}

std::uint64_t ByteReader::Varint(std::string_view what) {
    if (const auto v = Varint(what, 64)) return *v;
    Fail(fmt::format("{} is not a number of at most 64 bits", what));
}

void ByteReader::Fail(const std::string& what) const {
    throw ContentError(Describe(what));
}

std::string ByteReader::ShortMessage(std::uint64_t n, std::string_view what) const {
    return fmt::format("the data ends inside {} ({} bytes needed, {} left)", what, n, left());
}

void ByteReader::FailShort(std::uint64_t n, std::string_view what) const {
    Fail(ShortMessage(n, what));
}

}  // namespace engine
