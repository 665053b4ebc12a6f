#include "blockmap/core/NameCollation.h"

#include <gtest/gtest.h>

using VimbleMapEditor::Core::NameCollation;

TEST(NameCollation, OrdersLikeADictionaryNotByCodePoint) {
    // Each pair sorts first-before-second; the reverse must compare the other way.
    const std::pair<const char*, const char*> ordered[] = {
        {"apple", "Banana"},  // case does not decide the letter order
        {"Grass", "Stone"},
        {"stone", "Stone"},   // ... only breaks a tie: lower case first
        {"Stone", "stones"},  // a prefix comes first
        {"", "a"},
        {"Block 2", "Block10"},  // spaces before digits
        {"Block-2", "Block10"},  // punctuation before digits
        {"Block10", "Block2"},   // digits one by one
        {"Block9", "BlockA"},    // digits before letters
        {"e", "\xC3\xA9"},       // e before é (accent breaks the tie)
        {"\xC3\xA9", "f"},       // é sorts with e, not after z
        {"\xC3\xA9t\xC3\xA9", "ete2"},
        {"\xC3\x89",
         "\xC3\xA9"
         "a"},                  // É vs éa: the prefix rule comes before accents
        {"zebra", "\xCE\xB1"},  // other scripts after the Latin letters
        {"a\xFF", "b"},         // a malformed byte does not throw the rest off
    };
    for (const auto& [a, b] : ordered) {
        EXPECT_LT(NameCollation::Compare(a, b), 0) << a << " < " << b;
        EXPECT_GT(NameCollation::Compare(b, a), 0) << b << " > " << a;
    }
}

TEST(NameCollation, OnlyIdenticalStringsAreEqual) {
    EXPECT_EQ(NameCollation::Compare("Stone", "Stone"), 0);
    EXPECT_EQ(NameCollation::Compare("", ""), 0);
    EXPECT_NE(NameCollation::Compare("stone", "Stone"), 0);
    EXPECT_NE(NameCollation::Compare("\xC3\xA9", "\xC3\x89"), 0);
}
