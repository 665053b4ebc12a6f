#include "blockmap/core/NameCollation.h"

#include <cstdint>

namespace VimbleMapEditor::Core {

namespace {

// Collation weights of one character.
struct Weights {
    uint32_t primary;  // class in the top bits, value below
    uint8_t accent;    // 0 for a plain letter
    uint8_t upper;     // 1 for an upper-case letter
};

enum Class : uint32_t { kSpace = 0, kSymbol = 1, kDigit = 2, kLetter = 3, kOther = 4 };

constexpr uint32_t Key(Class c, uint32_t value) {
    return (static_cast<uint32_t>(c) << 24) | value;
}

// Base letters of U+00C0..U+00FF; '.' marks a non-letter (× and ÷), '?' a letter without a base
// letter of its own in A-Z (Þ, þ), which then sorts with the other characters.
constexpr char kLatin1Base[] = "aaaaaaaceeeeiiiidnooooo.ouuuuy?saaaaaaaceeeeiiiidnooooo.ouuuuy?y";

uint32_t DecodeNext(std::string_view s, size_t& i) {
    const uint8_t b0 = static_cast<uint8_t>(s[i]);
    size_t extra = 0;
    uint32_t value = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        value = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        value = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        value = b0 & 0x07u;
    }
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return b0;
    }
    for (size_t k = 1; k <= extra; ++k) {
        const uint8_t c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0u) != 0x80u) {
            ++i;
            return b0;
        }
        value = (value << 6) | (c & 0x3Fu);
    }
    i += extra + 1;
    return value;
}

Weights WeightsOf(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return {Key(kLetter, cp - 'a'), 0, 0};
    if (cp >= 'A' && cp <= 'Z') return {Key(kLetter, cp - 'A'), 0, 1};
    if (cp >= '0' && cp <= '9') return {Key(kDigit, cp - '0'), 0, 0};
    if (cp <= 0x20 || cp == 0x7F || cp == 0xA0) return {Key(kSpace, cp), 0, 0};
    if (cp < 0x80) return {Key(kSymbol, cp), 0, 0};
    if (cp >= 0xC0 && cp <= 0xFF) {
        const char base = kLatin1Base[cp - 0xC0];
        if (base >= 'a' && base <= 'z') {
            // Accents are told apart by their code point offset, which is enough for a fixed order.
            const uint8_t accent = static_cast<uint8_t>(1 + ((cp - 0xC0) & 0x1F));
            const uint8_t upper = cp < 0xDF ? 1 : 0;
            return {Key(kLetter, static_cast<uint32_t>(base - 'a')), accent, upper};
        }
        if (base == '.') return {Key(kSymbol, cp), 0, 0};
    }
    if (cp >= 0x80 && cp < 0xC0) return {Key(kSymbol, cp), 0, 0};
    return {Key(kOther, cp), 0, 0};
}

}  // namespace

int NameCollation::Compare(std::string_view a, std::string_view b) {
    int accentOrder = 0, caseOrder = 0;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const Weights wa = WeightsOf(DecodeNext(a, i));
        const Weights wb = WeightsOf(DecodeNext(b, j));
        if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
        if (accentOrder == 0 && wa.accent != wb.accent) accentOrder = wa.accent < wb.accent ? -1 : 1;
        if (caseOrder == 0 && wa.upper != wb.upper) caseOrder = wa.upper < wb.upper ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    if (accentOrder != 0) return accentOrder;
    if (caseOrder != 0) return caseOrder;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

}  // namespace VimbleMapEditor::Core
