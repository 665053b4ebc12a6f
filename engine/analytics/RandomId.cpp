/*
 * Builds ids from four 32-bit draws of the system's random device, eight hex digits each, and
 * checks the form of such ids.
 */
#include "engine/analytics/RandomId.h"

#include <cstdint>
#include <random>

namespace engine {

std::string RandomId::Hex128() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::string text;
    text.reserve(32);
    for (int word = 0; word < 4; ++word) {
        auto bits = static_cast<std::uint32_t>(device());
        // Lowest four bits first, so the word 0x1A is written as "a1000000".
        for (int nibble = 0; nibble < 8; ++nibble) {
            text.push_back(kDigits[bits & 0xF]);
            bits >>= 4;
        }
    }
    return text;
}

bool RandomId::IsHex128(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

}  // namespace engine
