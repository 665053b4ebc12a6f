/*
 * Converts the five progress numbers to a fixed binary stream and back. Encode appends the header,
 * library, class description, values and end mark in one pass. Decode walks the same order:
 * ReadHeader yields the root id, ReadUpToTheRoot collects the libraries, ReadClass checks the
 * description against both and returns the member list, and ReadValues uses that list to find the
 * numbers. The steps share one read position, so each must consume exactly its own bytes. A
 * ContentError from a step becomes an empty result in Decode.
 */
#include "game/flow/SaveStream.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/core/ByteReader.h"
#include "engine/core/ByteWriter.h"
#include "engine/core/ContentError.h"

namespace firebrigade {

namespace {

// Record types and enumerations of the stream format that are read or written here.
enum Record : std::uint8_t {
    kHeader = 0x00,
    kClassWithMembersAndTypes = 0x05,
    kBinaryObjectString = 0x06,
    kMemberReference = 0x09,
    kMessageEnd = 0x0B,
    kBinaryLibrary = 0x0C,
    kObjectNull = 0x0A,
};
// Says how a member's value is stored. ReadClass rejects a type byte above kPrimitiveArray, so
// that must stay the largest value here.
enum BinaryType : std::uint8_t {
    kPrimitive = 0,
    kString = 1,
    kObject = 2,
    kSystemClass = 3,
    kClass = 4,
    kObjectArray = 5,
    kStringArray = 6,
    kPrimitiveArray = 7,
};
// The width of a primitive value follows from these numbers in SkipPrimitive. A number without a
// name here, such as 4, is refused there, because the reader could not tell where the next value
// starts.
enum PrimitiveType : std::uint8_t {
    kBoolean = 1,
    kByte = 2,
    kChar = 3,
    kDecimal = 5,
    kDouble = 6,
    kInt16 = 7,
    kInt32 = 8,
    kInt64 = 9,
    kSByte = 10,
    kSingle = 11,
    kTimeSpan = 12,
    kDateTime = 13,
    kUInt16 = 14,
    kUInt32 = 15,
    kUInt64 = 16,
};

constexpr std::string_view kLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::string_view kClassName = "GameData";
// The order matters in three places: Encode writes its value list in this order, ReadValues stores
// each number under its index here, and the GameData constructor takes them by position. Change
// all of them together.
constexpr std::array<std::string_view, 5> kMemberNames = {"currentLvl", "currentGold", "currentFiremen",
                                                          "fireFightSpeed", "sessionCount"};
// The ids Encode writes. Decode does not insist on these numbers; it only requires that the ids
// inside a stream agree with each other.
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
// ---- writing

void WriteString(engine::ByteWriter& out, std::string_view text) {
    // The prefix counts bytes, not characters, and StreamReader::String reads it back the same
    // way.
    out.Varint(static_cast<std::uint32_t>(text.size()));
    out.Bytes(text);
}

// ---- reading

// Every failure names what was being read and the byte it got to.
class StreamReader : public engine::ByteReader {
  public:
    using ByteReader::ByteReader;

    std::int32_t Int32(std::string_view what) { return Le<std::int32_t>(what); }
    // A length of at most 31 bits in 7-bit groups, then the bytes.
    std::string String(std::string_view what) {
        const auto length = Varint(what, 31);
        // Fail must not return: the next line uses the length without another test, and the checks
        // below rely on this too.
        if (!length) Fail(fmt::format("bad length of {}", what));
        return std::string(Take(*length, what));
    }

  protected:
    std::string Describe(const std::string& what) const override {
        return fmt::format("{} at byte {}", what, pos());
    }
    std::string ShortMessage(std::uint64_t, std::string_view what) const override {
        return fmt::format("the stream ends inside {}", what);
    }
};

// One entry of the class description. primitiveType stays 0 unless the type is kPrimitive or
// kPrimitiveArray, the two that carry an extra type byte.
struct Member {
    std::string name;
    std::uint8_t binaryType = 0;
    std::uint8_t primitiveType = 0;
};

// Library records: an id and a name each.
class Libraries {
  public:
    void Read(StreamReader& in) {
        const std::int32_t id = in.Int32("a library record");
        std::string name = in.String("a library name");
        // Checked across the whole stream, since the records before and after GameData go into the
        // same list. A second name for an id would make the lookup ambiguous.
        if (Find(id)) in.Fail(fmt::format("library id {} is declared twice", id));
        libraries_.emplace_back(id, std::move(name));
    }
    // The pointer leads into the vector, so a later Read may invalidate it. ReadClass is done with
    // it before another library is read.
    const std::string* Find(std::int32_t id) const {
        for (const auto& [libraryId, name] : libraries_)
            if (libraryId == id) return &name;
        return nullptr;
    }

  private:
    std::vector<std::pair<std::int32_t, std::string>> libraries_;
};

// Moves past a value that GameData has no field for. The width must be exact, or every later value
// would be read from the wrong place.
void SkipPrimitive(StreamReader& in, std::uint8_t type, const std::string& member) {
    switch (type) {
        case kBoolean:
        case kByte:
        case kSByte:
            return in.Skip(1, member);
        case kInt16:
        case kUInt16:
            return in.Skip(2, member);
        case kInt32:
        case kUInt32:
        case kSingle:
            return in.Skip(4, member);
        case kInt64:
        case kUInt64:
        case kDouble:
        case kTimeSpan:
        case kDateTime:
            return in.Skip(8, member);
        case kDecimal:
            // A decimal is stored as text with a length prefix, so it is read as a string and
            // dropped.
            in.String(member);
            return;
        case kChar: {
            // One UTF-8 encoded character.
            const std::uint8_t lead = in.U8(member);
            // The high bits of the first byte give the number of bytes that follow: 0x41 has none,
            // 0xE2 has two. A byte such as 0x80, which cannot start a character, gets 9, a mark no
            // real length uses.
            const std::size_t more = lead < 0x80             ? 0
                                     : (lead & 0xE0) == 0xC0 ? 1
                                     : (lead & 0xF0) == 0xE0 ? 2
                                     : (lead & 0xF8) == 0xF0 ? 3
                                                             : 9;
            if (more == 9) in.Fail("bad character in member \"" + member + "\"");
            return in.Skip(more, member);
        }
        default:
            in.Fail(fmt::format("member \"{}\" has unknown primitive type {}", member, type));
    }
}

// The value of a string member: an inline string, a null or a reference to a string elsewhere.
void SkipStringValue(StreamReader& in, const std::string& member) {
    const std::uint8_t record = in.U8(member);
    switch (record) {
        case kBinaryObjectString:
            // The string's own id is read only to get past it. References are not followed either,
            // so an id that leads nowhere is not noticed.
            in.Int32(member);
            in.String(member);
            return;
        case kMemberReference:
            in.Int32(member);
            return;
        case kObjectNull:
            return;
        default:
            in.Fail(fmt::format("member \"{}\" holds record type {}", member, record));
    }
}

// "Assembly-CSharp, Version=..., Culture=..., PublicKeyToken=..." names the library by its first part;
// another version of the same library holds the same record.
bool IsGameLibrary(std::string_view name) {
    return name.substr(0, name.find(',')) == kLibraryName.substr(0, kLibraryName.find(','));
}

// The header record; returns the root object's id.
std::int32_t ReadHeader(StreamReader& in) {
    const std::uint8_t record = in.U8("the header");
    if (record != kHeader) in.Fail(fmt::format("not a serialization stream (first byte {:#04x})", record));
    // Only remembered here; ReadClass compares it with the id of the GameData record.
    const std::int32_t rootId = in.Int32("the header");
    in.Int32("the header");  // header id
    const std::int32_t major = in.Int32("the header");
    const std::int32_t minor = in.Int32("the header");
    if (major != 1 || minor != 0) in.Fail(fmt::format("unknown format version {}.{}", major, minor));
    return rootId;
}

// Libraries may come first; the root object must be the next thing.
void ReadUpToTheRoot(StreamReader& in, Libraries& libraries) {
    for (;;) {
        const std::uint8_t record = in.U8("the records");
        // The record byte is already consumed on return, so ReadClass starts at the object id.
        if (record == kClassWithMembersAndTypes) return;
        if (record != kBinaryLibrary)
            in.Fail(fmt::format("record type {} where the GameData record belongs", record));
        libraries.Read(in);
    }
}

// The class record up to its values: the names and types of its members, and its library.
std::vector<Member> ReadClass(StreamReader& in, std::int32_t rootId, const Libraries& libraries) {
    const std::int32_t objectId = in.Int32("the class record");
    const std::string className = in.String("the class name");
    const std::int32_t memberCount = in.Int32("the class record");
    if (className != kClassName) in.Fail("the stream holds a \"" + className + "\" record, not GameData");
    if (objectId != rootId)
        in.Fail(fmt::format("the root is object {} but GameData is object {}", rootId, objectId));
    // Must come before the cast to an unsigned size, where -1 would turn into a huge count.
    if (memberCount < 0) in.Fail(fmt::format("impossible member count {}", memberCount));
    // Every member takes at least a name length, a type and a value byte; checked before allocating.
    if (static_cast<std::size_t>(memberCount) > in.left() / 3)
        in.Fail(fmt::format("the stream ends inside the {} members", memberCount));
    // The description is laid out in columns: all names, then all type bytes, then the extra type
    // details. That is why three loops fill the same list.
    std::vector<Member> members(static_cast<std::size_t>(memberCount));
    for (auto& member : members)
        member.name = in.String("a member name");
    for (auto& member : members) {
        member.binaryType = in.U8("the member types");
        if (member.binaryType > kPrimitiveArray)
            in.Fail(fmt::format("member \"{}\" has unknown type {}", member.name, member.binaryType));
    }
    // Only some types have details, and the others take no bytes here. A primitive, a string and a
    // primitive give two extra bytes, not three.
    for (auto& member : members) {
        switch (member.binaryType) {
            case kPrimitive:
            case kPrimitiveArray:
                member.primitiveType = in.U8("the member types");
                break;
            case kSystemClass:
                in.String("the member types");
                break;
            case kClass:
                in.String("the member types");
                in.Int32("the member types");
                break;
            default:
                break;
        }
    }
    const std::int32_t classLibrary = in.Int32("the class record");
    const std::string* library = libraries.Find(classLibrary);
    if (!library) in.Fail(fmt::format("GameData names library {}, which is not declared", classLibrary));
    if (!IsGameLibrary(*library)) in.Fail("GameData comes from another library (\"" + *library + "\")");
    return members;
}

// The members' values: the five of GameData, other members of primitive or string type skipped.
GameData ReadValues(StreamReader& in, const std::vector<Member>& members) {
    // Empty means not seen yet, which keeps a missing member apart from one whose stored value is
    // 0.
    std::array<std::optional<std::int32_t>, kMemberNames.size()> values;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Member& member = members[m];
        for (std::size_t other = 0; other < m; ++other)
            if (members[other].name == member.name) in.Fail("member \"" + member.name + "\" appears twice");
        // An index equal to the number of names marks a member that GameData does not have.
        std::size_t field = kMemberNames.size();
        for (std::size_t f = 0; f < kMemberNames.size(); ++f)
            if (member.name == kMemberNames[f]) field = f;
        if (field < kMemberNames.size()) {
            if (member.binaryType != kPrimitive || member.primitiveType != kInt32)
                in.Fail("member \"" + member.name + "\" is not a 32-bit integer");
            values[field] = in.Int32(member.name);
        } else if (member.binaryType == kPrimitive) {
            SkipPrimitive(in, member.primitiveType, member.name);
        } else if (member.binaryType == kString) {
            SkipStringValue(in, member.name);
        } else {
            // The size of such a value is unknown here, so nothing after it could be located.
            in.Fail("member \"" + member.name + "\" has a type this reader does not follow");
        }
    }
    for (std::size_t f = 0; f < kMemberNames.size(); ++f)
        if (!values[f]) in.Fail("member \"" + std::string(kMemberNames[f]) + "\" is missing");
    return GameData(*values[0], *values[1], *values[2], *values[3], *values[4]);
}

// Strings that string members refer to, and libraries, may follow before the end record. Bytes after
// the end record are not part of the stream and are ignored.
void ReadUpToTheEnd(StreamReader& in, Libraries& libraries) {
    for (;;) {
        const std::uint8_t record = in.U8("the records after GameData");
        // The only way out without a failure. A stream cut off before this byte is rejected even
        // though its five values were read.
        if (record == kMessageEnd) return;
        if (record == kBinaryObjectString) {
            in.Int32("a string record");
            in.String("a string record");
        } else if (record == kBinaryLibrary) {
            libraries.Read(in);
        } else {
            in.Fail(fmt::format("record type {} after GameData", record));
        }
    }
}

}  // namespace

std::array<std::uint8_t, SaveStream::kSize> SaveStream::Encode(const GameData& data) {
    std::string stream;
    engine::ByteWriter out(stream);
    out.U8(kHeader);
    out.Le(kRootId);
    out.Le<std::int32_t>(-1);  // header id
    out.Le<std::int32_t>(1);   // major version
    out.Le<std::int32_t>(0);   // minor version
    out.U8(kBinaryLibrary);
    out.Le(kLibraryId);
    WriteString(out, kLibraryName);
    out.U8(kClassWithMembersAndTypes);
    out.Le(kRootId);
    WriteString(out, kClassName);
    out.Le(static_cast<std::int32_t>(kMemberNames.size()));
    for (auto name : kMemberNames)
        WriteString(out, name);
    // The type bytes of all members come first and their primitive types after them, the column
    // order ReadClass expects.
    for (std::size_t i = 0; i < kMemberNames.size(); ++i)
        out.U8(kPrimitive);
    for (std::size_t i = 0; i < kMemberNames.size(); ++i)
        out.U8(kInt32);
    out.Le(kLibraryId);
    for (std::int32_t value :
         {data.currentLvl, data.currentGold, data.currentFiremen, data.fireFightSpeed, data.sessionCount})
        out.Le(value);
    out.U8(kMessageEnd);

    // The copy relies on the stream being exactly kSize long: 17 bytes of header, 76 of library,
    // 14 for the class id and name, 4 for the count, 66 for the member names, 10 for types, 4 for
    // the library id, 20 for values and 1 for the end make 212. A longer name or another member
    // needs a new kSize.
    std::array<std::uint8_t, kSize> bytes{};
    std::copy(stream.begin(), stream.end(), bytes.begin());
    return bytes;
}

std::optional<GameData> SaveStream::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    // The reader looks at the caller's bytes without copying them, so they must stay in place
    // until Decode returns.
    StreamReader in(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    try {
        const std::int32_t rootId = ReadHeader(in);
        Libraries libraries;
        ReadUpToTheRoot(in, libraries);
        const std::vector<Member> members = ReadClass(in, rootId, libraries);
        const GameData data = ReadValues(in, members);
        ReadUpToTheEnd(in, libraries);
        // Cleared on success, so a text left from an earlier call is not taken for a failure of
        // this one.
        if (error) error->clear();
        return data;
    } catch (const engine::ContentError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace firebrigade
