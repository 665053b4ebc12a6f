// The stream the store writes, byte for byte, and what its reader accepts and refuses.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/SaveStream.h"
#include "tests/game/flow/StreamBuilder.h"

using namespace firebrigade;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Le32(std::int32_t value) {
    return StreamBuilder().Int32(value).bytes;
}

// Unlike Text, this puts the length in front of the characters, which is how the stream holds a
// string.
Bytes Prefixed(std::string_view text) {
    return StreamBuilder().String(text).bytes;
}

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// The parentheses matter: with braces, Bytes{count, value} would be a list of two bytes instead of
// count copies of value. A negative count would turn into a huge size in the cast.
Bytes Repeat(std::uint8_t value, int count) {
    return Bytes(static_cast<std::size_t>(count), value);
}

// A part written as {8} is one byte of value 8, not eight zero bytes, because a braced list picks
// the vector's list constructor. The tables below rely on this for single length and type bytes.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Drops the error text, so it suits only streams that are expected to decode. Tests that look at
// the reason call SaveStream::Decode themselves.
std::optional<GameData> Decode(const Bytes& bytes) {
    std::string error;
    return SaveStream::Decode(bytes, &error);
}

// Pins the written bytes against a table made by hand, so a change made alike in writer and
// reader, which a round trip would not notice, still fails here. The offsets follow from the
// sizes: the library name starts at 22 with one length byte and 70 characters, so the class record
// starts at 22 + 1 + 70 = 93.
TEST(SaveFileFormatTest, DefaultRecordMatchesTheLayoutTableByteForByte) {
    struct Row {
        std::size_t offset;
        Bytes bytes;
        const char* field;
    };
    // Length prefixes are written out, as the layout gives them.
    const Row layout[] = {
        {0, {0x00}, "header record type"},
        {1, Le32(1), "RootId"},
        {5, Le32(-1), "HeaderId"},
        {9, Le32(1), "MajorVersion"},
        {13, Le32(0), "MinorVersion"},
        {17, {0x0C}, "library record type"},
        {18, Le32(2), "LibraryId"},
        {22, Concat({{0x46}, Text("Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null")}),
         "LibraryName"},
        {93, {0x05}, "class record type"},
        {94, Le32(1), "ObjectId"},
        {98, Concat({{8}, Text("GameData")}), "Name"},
        {107, Le32(5), "MemberCount"},
        {111,
         Concat({{10},
                 Text("currentLvl"),
                 {11},
                 Text("currentGold"),
                 {14},
                 Text("currentFiremen"),
                 {14},
                 Text("fireFightSpeed"),
                 {12},
                 Text("sessionCount")}),
         "MemberNames"},
        {177, Repeat(0, 5), "BinaryTypeEnum"},
        {182, Repeat(8, 5), "AdditionalInfo"},
        {187, Le32(2), "LibraryId"},
        {191, Concat({Le32(1), Le32(0), Le32(3), Le32(0), Le32(0)}), "member values"},
        {211, {0x0B}, "MessageEnd"},
    };
    auto file = SaveStream::Encode(GameData(1, 0, 3, 0, 0));
    ASSERT_EQ(file.size(), 212u);
    // Holds the end of the previous row. Comparing it with each row's offset proves that the table
    // has no gap or overlap, and the check after the loop that it covers the file to its last
    // byte.
    std::size_t next = 0;
    for (const auto& row : layout) {
        EXPECT_EQ(row.offset, next) << row.field;
        // Has to stop the test, not just record a failure, since the iterators built next would
        // otherwise run past the end of the file.
        ASSERT_LE(row.offset + row.bytes.size(), file.size()) << row.field;
        auto begin = file.begin() + static_cast<std::ptrdiff_t>(row.offset);
        EXPECT_EQ(Bytes(begin, begin + static_cast<std::ptrdiff_t>(row.bytes.size())), row.bytes)
            << row.field;
        next = row.offset + row.bytes.size();
    }
    EXPECT_EQ(next, 212u);
    // The last 21 bytes are five values of four bytes, low byte first, and the end record: 1, 0,
    // 3, 0, 0, then 0x0B.
    Bytes tail(file.end() - 21, file.end());
    EXPECT_EQ(tail, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0B}));
}

// The values are picked to expose lost signs and swapped bytes: 256 and 65536 each set a single
// byte above the lowest, and both integer limits occur. The lower limit is written as -2147483647
// - 1 because 2147483648 does not fit an int, so negating it would not give an int constant.
TEST(SaveFileFormatTest, EveryValueSurvivesARoundTrip) {
    const GameData records[] = {
        {1, 0, 3, 0, 0},
        {-1, -500, 0, -7, -2147483647 - 1},
        {2147483647, -2147483647 - 1, 65536, 256, 1},
        {9, 123456789, 12, 3, 4},
    };
    for (const auto& record : records) {
        auto bytes = SaveStream::Encode(record);
        auto decoded = Decode(Bytes(bytes.begin(), bytes.end()));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, record);
    }
}

// A class record for GameData with the given members; each member is (name, binary type, extra type
// info bytes) and `values` holds the value bytes in member order.
struct MemberSpec {
    std::string name;
    std::uint8_t binaryType;
    // Empty for a member type that brings no extra information, as with the string members below.
    Bytes info;
};

// Writes names, types and type information as three separate runs, because the format groups them
// that way instead of keeping each member together. Nothing checks that `values` fits the members,
// so the caller must match order and widths. `library` has to be an id declared earlier in the
// stream, or the reader refuses the record. The builder is returned so that End() can be chained.
StreamBuilder& ClassRecord(StreamBuilder& s, const std::vector<MemberSpec>& members, const Bytes& values,
                           std::string_view className = "GameData", std::int32_t library = 2) {
    s.Byte(0x05).Int32(1).String(className).Int32(static_cast<std::int32_t>(members.size()));
    for (const auto& m : members)
        s.String(m.name);
    for (const auto& m : members)
        s.Byte(m.binaryType);
    for (const auto& m : members)
        s.bytes.insert(s.bytes.end(), m.info.begin(), m.info.end());
    s.Int32(library);
    s.bytes.insert(s.bytes.end(), values.begin(), values.end());
    return s;
}

// Type 0 with information byte 8 is the pair the store itself writes for each of its five members,
// at offsets 177 and 182 of the layout table.
MemberSpec Int32Member(std::string name) {
    return {std::move(name), 0, {8}};
}

// Each stream here differs from what the store writes but carries the same five values, so all
// must decode to one record. The reader therefore has to go by member names and library ids, not
// by fixed offsets.
TEST(SaveFileFormatTest, ReaderAcceptsOtherValidArrangements) {
    const GameData expected(4, 250, 5, 2, 9);
    const auto reordered = std::vector<MemberSpec>{Int32Member("sessionCount"), Int32Member("fireFightSpeed"),
                                                   Int32Member("currentGold"), Int32Member("currentLvl"),
                                                   Int32Member("currentFiremen")};
    // Same order as the names above: sessionCount 9, fireFightSpeed 2, currentGold 250, currentLvl
    // 4, currentFiremen 5. A reader going by position would report level 9.
    const Bytes reorderedValues = Concat({Le32(9), Le32(2), Le32(250), Le32(4), Le32(5)});
    const Bytes inOrder = Concat({Le32(4), Le32(250), Le32(5), Le32(2), Le32(9)});
    const auto standard = std::vector<MemberSpec>{Int32Member("currentLvl"), Int32Member("currentGold"),
                                                  Int32Member("currentFiremen"),
                                                  Int32Member("fireFightSpeed"), Int32Member("sessionCount")};
    // Puts the unknown members after currentGold, in the middle of the record, and their values
    // after 250. If the reader skips them by even one byte too many or too few, the three fields
    // behind them come out wrong.
    auto withExtra = [&](std::vector<MemberSpec> extra, const Bytes& extraValues) {
        auto members = standard;
        members.insert(members.begin() + 2, extra.begin(), extra.end());
        Bytes values = Concat({Le32(4), Le32(250), extraValues, Le32(5), Le32(2), Le32(9)});
        StreamBuilder s;
        s.Header().Library(2);
        ClassRecord(s, members, values).End();
        return s.bytes;
    };

    struct Case {
        const char* what;
        Bytes stream;
    };
    std::vector<Case> cases;
    {
        StreamBuilder s;
        s.Header().Library(2);
        ClassRecord(s, reordered, reorderedValues).End();
        cases.push_back({"members in another order", s.bytes});
    }
    {
        StreamBuilder s;
        // The class record refers to library 2, so the reader must find it by id although library
        // 7 is declared first. The version in the name is free to differ.
        s.Header().Library(7, "Other, Version=1.0.0.0").Library(2, "Assembly-CSharp, Version=1.2.3.4");
        ClassRecord(s, standard, inOrder).End();
        cases.push_back({"another library first and another version", s.bytes});
    }
    cases.push_back({"primitive extras of every width", withExtra({{"flag", 0, {1}},
                                                                   {"small", 0, {7}},
                                                                   {"big", 0, {9}},
                                                                   {"ratio", 0, {6}},
                                                                   {"price", 0, {5}},
                                                                   {"letter", 0, {3}},
                                                                   {"when", 0, {13}}},
                                                                  Concat({{1},
                                                                          {2, 0},
                                                                          Repeat(0, 8),
                                                                          Repeat(0, 8),
                                                                          Prefixed("1.5"),
                                                                          {0xE2, 0x82, 0xAC},
                                                                          Repeat(0, 8)}))});
    // The first value defines string object 3, the second is null and the third refers back to
    // object 3. The forms differ in length, so the reader has to look at each one to know how much
    // to skip.
    cases.push_back({"string extras inline, null and by reference",
                     withExtra({{"name", 1, {}}, {"nick", 1, {}}, {"alias", 1, {}}},
                               Concat({{0x06}, Le32(3), Prefixed("Max"), {0x0A}, {0x09}, Le32(3)}))});
    {
        StreamBuilder s;
        s.Header().Library(2);
        ClassRecord(s, standard, inOrder).End().Bytes({0xDE, 0xAD, 0xBE, 0xEF});
        cases.push_back({"bytes after the end record", s.bytes});
    }

    for (const auto& c : cases) {
        std::string error;
        auto decoded = SaveStream::Decode(c.stream, &error);
        ASSERT_TRUE(decoded) << c.what << ": " << error;
        EXPECT_EQ(*decoded, expected) << c.what;
    }
}

TEST(SaveFileFormatTest, ReaderRefusesWhatIsNotAGameDataStream) {
    const auto file = SaveStream::Encode(GameData(4, 250, 5, 2, 9));
    const Bytes good(file.begin(), file.end());
    // Overwrites in place, so the length and all later offsets stay those of the layout table. The
    // replacement must fit before the end of the file.
    auto patched = [&](std::size_t offset, Bytes replacement) {
        Bytes bytes = good;
        std::copy(replacement.begin(), replacement.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return bytes;
    };
    // Makes the file one byte longer and shifts everything from the offset on, so later fields are
    // read out of step.
    auto inserted = [&](std::size_t offset, std::uint8_t value) {
        Bytes bytes = good;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), value);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes stream;
        const char* reason;
    };
    // Offsets come from the layout table: 99 is the G of GameData, 112 the first letter of
    // currentLvl, 183 the type information of the second member. The byte inserted at 195 pushes
    // the last zero byte of sessionCount to 211, where the end record is expected, hence record
    // type 0. An empty reason matches any message, so that case only asks for a refusal with a
    // position.
    std::vector<Case> cases = {
        {"empty", {}, "ends inside the header"},
        {"another record type", patched(93, {0x04}), "record type 4"},
        {"another class", patched(99, {'S'}), "\"SameData\" record"},
        {"renamed member", patched(112, {'k'}), "\"currentLvl\" is missing"},
        {"member of another type", patched(183, {9}), "\"currentGold\" is not a 32-bit integer"},
        {"unknown member type", patched(177, {8}), "unknown type 8"},
        {"another format version", patched(9, {2}), "unknown format version 2.0"},
        {"root is another object", patched(1, {3}), "root is object 3"},
        {"library not declared", patched(187, {5}), "library 5, which is not declared"},
        {"library of another program", patched(23, {'B'}), "another library"},
        {"huge member count", patched(107, {0xFF, 0xFF, 0xFF, 0x7F}), "ends inside the 2147483647 members"},
        {"negative member count", patched(107, {0xFF, 0xFF, 0xFF, 0xFF}), "impossible member count"},
        {"string length past the end", patched(98, {0x7F}), "ends inside the class name"},
        {"string length of six bytes", patched(98, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "bad length"},
        {"byte inserted in the values", inserted(195, 0x00), "record type 0 after GameData"},
        {"byte inserted in the names", inserted(120, 0x41), ""},
        {"no end record", Bytes(good.begin(), good.end() - 1), "ends inside the records after GameData"},
        {"text file", Bytes{'{', '"', 'a', '"', '}'}, "not a serialization stream"},
    };
    {
        StreamBuilder s;
        // Still five members, with the second currentLvl in the place of currentGold, so a check
        // of the count alone would let it through.
        s.Header().Library(2);
        ClassRecord(s,
                    {Int32Member("currentLvl"), Int32Member("currentLvl"), Int32Member("currentFiremen"),
                     Int32Member("fireFightSpeed"), Int32Member("sessionCount")},
                    Concat({Le32(1), Le32(2), Le32(3), Le32(4), Le32(5)}))
            .End();
        cases.push_back({"member twice", s.bytes, "appears twice"});
    }
    // Cuts both at field boundaries, such as 93 and 177, and inside fields, such as 60 in the
    // library name and 210 in the last value.
    for (std::size_t cut : {1u, 5u, 17u, 22u, 60u, 93u, 100u, 111u, 150u, 177u, 182u, 187u, 191u, 200u, 210u})
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)),
                         "ends inside"});

    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SaveStream::Decode(c.stream, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("at byte"), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
