#include "blockmap/core/NameCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tests/blockmap/core/LocaleEnvironment.h"

using VimbleMapEditor::Core::NameCollation;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> names, const NameCollation& collation) {
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return collation.Less(a, b); });
    return names;
}

}  // namespace

TEST(NameCollation, EachLocaleHasItsOwnOrderOfLettersAndScripts) {
    // Öl, the Cyrillic ёж ("ё" sorts with "е", not after "я" as its code point would put it) and жук.
    const std::vector<std::string> names = {"Zebra", "\xC3\x96l",        "\xD0\xB6\xD1\x83\xD0\xBA",
                                            "Apfel", "\xD1\x91\xD0\xB6", "\xD1\x8F\xD0\xBC\xD0\xB0",
                                            "apfel"};
    const std::string oel = "\xC3\x96l", zhuk = "\xD0\xB6\xD1\x83\xD0\xBA", yozh = "\xD1\x91\xD0\xB6",
                      yama = "\xD1\x8F\xD0\xBC\xD0\xB0";
    struct Case {
        const char* locale;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        // The root: Ö with O, Latin before Cyrillic, lower case first among equals.
        {"", {"apfel", "Apfel", oel, "Zebra", yozh, zhuk, yama}},
        {"C.UTF-8", {"apfel", "Apfel", oel, "Zebra", yozh, zhuk, yama}},
        {"en_GB.UTF-8", {"apfel", "Apfel", oel, "Zebra", yozh, zhuk, yama}},
        // Swedish: Ö is a letter of its own after Z.
        {"sv_SE.UTF-8", {"apfel", "Apfel", "Zebra", oel, yozh, zhuk, yama}},
        // Russian: Cyrillic comes first.
        {"ru_RU.UTF-8", {yozh, zhuk, yama, "apfel", "Apfel", oel, "Zebra"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Sorted(names, NameCollation(c.locale)), c.order);
    }
}

TEST(NameCollation, ReadsTheCollationLocaleAsPosixProgramsDo) {
    struct Case {
        std::optional<std::string> all, collate, lang;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {std::nullopt, std::nullopt, "sv_SE.UTF-8", "sv_SE"},
        {std::nullopt, "ru_RU.UTF-8", "sv_SE.UTF-8", "ru_RU"},
        {"de_DE.UTF-8@euro", "ru_RU.UTF-8", "sv_SE.UTF-8", "de_DE"},
        {"", "", "sv_SE", "sv_SE"},  // empty counts as not set
        {"C", "ru_RU.UTF-8", std::nullopt, ""},
        {std::nullopt, "POSIX", std::nullopt, ""},
        {std::nullopt, std::nullopt, "C.UTF-8", ""},
    };
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        environment.Use(c.all, c.collate, c.lang);
        EXPECT_EQ(NameCollation::UserLocale(), c.expected)
            << c.all.value_or("-") << " " << c.collate.value_or("-") << " " << c.lang.value_or("-");
    }
    environment.Use("sv_SE.UTF-8");
    EXPECT_LT(NameCollation::ForUser().Compare("Zebra", "\xC3\x96l"), 0);
    environment.Use(std::nullopt);
    EXPECT_GT(NameCollation::ForUser().Compare("Zebra", "\xC3\x96l"), 0);
}

TEST(NameCollation, CaseAndAccentsOnlyBreakTies) {
    const NameCollation root("");
    // The last pair: a malformed byte does not throw the rest off.
    const std::pair<const char*, const char*> ordered[] = {
        {"apple", "Banana"}, {"stone", "Stone"}, {"Stone", "stones"},   {"", "a"},
        {"e", "\xC3\xA9"},   {"\xC3\xA9", "f"},  {"Block10", "Block2"}, {"a\xFF", "b"},
    };
    for (const auto& [a, b] : ordered) {
        EXPECT_LT(root.Compare(a, b), 0) << a << " < " << b;
        EXPECT_GT(root.Compare(b, a), 0) << b << " > " << a;
    }
    EXPECT_EQ(root.Compare("Stone", "Stone"), 0);
    EXPECT_EQ(root.Compare("", ""), 0);
    // The same letter written precomposed and as e plus a combining accent.
    EXPECT_EQ(root.Compare("\xC3\xA9t\xC3\xA9", "e\xCC\x81t\xC3\xA9"), 0);
}
