#pragma once
// The text ordering used to sort palette entries by template name: a linguistic, case-insensitive
// collation that is the same on every machine (it reads no locale settings and needs no locale data).
//
// Strings are compared as UTF-8, in up to four rounds; a later round only decides when every earlier
// one found the strings equal:
//   1. Letters, ignoring case and accents: each character is reduced to a primary key. Characters fall
//      into classes that sort in this order: spaces and control characters, punctuation and symbols,
//      digits, letters, then every other character. Within a class: spaces, punctuation and symbols by
//      code point, digits by value (character by character, so "Block10" sorts before "Block2"),
//      letters alphabetically with A-Z, a-z and the accented Latin-1 letters (À-ÿ) folded onto their
//      base letter, other characters by code point. A string that is a prefix of the other comes first.
//   2. Accents: at the first character whose accent differs, the unaccented one comes first.
//   3. Case: at the first letter whose case differs, the lower-case one comes first.
//   4. Bytes: plain byte order, so that only identical strings compare equal.
// Malformed UTF-8 bytes are taken one by one as characters of their own byte value.

#include <string_view>

namespace VimbleMapEditor::Core {

class NameCollation {
  public:
    // Negative when a sorts before b, zero when they are identical, positive otherwise.
    static int Compare(std::string_view a, std::string_view b);
    static bool Less(std::string_view a, std::string_view b) { return Compare(a, b) < 0; }
};

}  // namespace VimbleMapEditor::Core
