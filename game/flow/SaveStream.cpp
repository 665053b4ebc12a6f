#include "game/flow/SaveStream.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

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
constexpr std::array<std::string_view, 5> kMemberNames = {"currentLvl", "currentGold", "currentFiremen",
                                                          "fireFightSpeed", "sessionCount"};
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
// ---- writing

class Writer {
  public:
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Int32(std::int32_t value) {
        auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void String(std::string_view text) {
        auto length = static_cast<std::uint32_t>(text.size());
        do {
            std::uint8_t low = length & 0x7F;
            length >>= 7;
            Byte(length ? (low | 0x80) : low);
        } while (length);
        for (char c : text)
            Byte(static_cast<std::uint8_t>(c));
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// ---- reading

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Offset() const { return offset_; }
    std::size_t Left() const { return bytes_.size() - offset_; }
    const std::string& Error() const { return error_; }
    bool Failed() const { return !error_.empty(); }

    bool Fail(std::string what) {
        if (error_.empty()) error_ = fmt::format("{} at byte {}", what, offset_);
        return false;
    }
    bool Need(std::size_t count, std::string_view what) {
        if (Left() >= count) return true;
        return Fail(fmt::format("the stream ends inside {}", what));
    }
    bool Byte(std::uint8_t& out, std::string_view what) {
        if (!Need(1, what)) return false;
        out = bytes_[offset_++];
        return true;
    }
    bool Int32(std::int32_t& out, std::string_view what) {
        if (!Need(4, what)) return false;
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= std::uint32_t(bytes_[offset_ + i]) << (8 * i);
        offset_ += 4;
        out = static_cast<std::int32_t>(bits);
        return true;
    }
    bool Skip(std::size_t count, std::string_view what) {
        if (!Need(count, what)) return false;
        offset_ += count;
        return true;
    }
    bool String(std::string& out, std::string_view what) {
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t part;
            if (!Byte(part, what)) return false;
            // The fifth byte may carry only the top bits of a 31-bit length.
            if (i == 4 && part > 0x07) return Fail(fmt::format("bad length of {}", what));
            length |= std::uint32_t(part & 0x7F) << (7 * i);
            if (!(part & 0x80)) break;
        }
        if (!Need(length, what)) return false;
        out.assign(reinterpret_cast<const char*>(bytes_.data() + offset_), length);
        offset_ += length;
        return true;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    std::string error_;
};

struct Member {
    std::string name;
    std::uint8_t binaryType = 0;
    std::uint8_t primitiveType = 0;
};

bool SkipPrimitive(Reader& in, std::uint8_t type, const std::string& member) {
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
        case kDecimal: {
            std::string text;
            return in.String(text, member);
        }
        case kChar: {
            // One UTF-8 encoded character.
            std::uint8_t lead;
            if (!in.Byte(lead, member)) return false;
            std::size_t more = lead < 0x80             ? 0
                               : (lead & 0xE0) == 0xC0 ? 1
                               : (lead & 0xF0) == 0xE0 ? 2
                               : (lead & 0xF8) == 0xF0 ? 3
                                                       : 9;
            if (more == 9) return in.Fail("bad character in member \"" + member + "\"");
            return in.Skip(more, member);
        }
        default:
            return in.Fail(fmt::format("member \"{}\" has unknown primitive type {}", member, type));
    }
}

// The value of a string member: an inline string, a null or a reference to a string elsewhere.
bool SkipStringValue(Reader& in, const std::string& member) {
    std::uint8_t record;
    if (!in.Byte(record, member)) return false;
    std::int32_t id;
    std::string text;
    switch (record) {
        case kBinaryObjectString:
            return in.Int32(id, member) && in.String(text, member);
        case kMemberReference:
            return in.Int32(id, member);
        case kObjectNull:
            return true;
        default:
            return in.Fail(fmt::format("member \"{}\" holds record type {}", member, record));
    }
}

// "Assembly-CSharp, Version=..., Culture=..., PublicKeyToken=..." names the library by its first part;
// another version of the same library holds the same record.
bool IsGameLibrary(std::string_view name) {
    return name.substr(0, name.find(',')) == kLibraryName.substr(0, kLibraryName.find(','));
}

std::optional<GameData> DecodeStream(Reader& in) {
    std::uint8_t record;
    std::int32_t rootId, headerId, major, minor;
    if (!in.Byte(record, "the header")) return std::nullopt;
    if (record != kHeader) {
        in.Fail(fmt::format("not a serialization stream (first byte {:#04x})", record));
        return std::nullopt;
    }
    if (!in.Int32(rootId, "the header") || !in.Int32(headerId, "the header") ||
        !in.Int32(major, "the header") || !in.Int32(minor, "the header"))
        return std::nullopt;
    if (major != 1 || minor != 0) {
        in.Fail(fmt::format("unknown format version {}.{}", major, minor));
        return std::nullopt;
    }

    std::vector<std::pair<std::int32_t, std::string>> libraries;
    auto libraryName = [&](std::int32_t id) -> const std::string* {
        for (const auto& [libraryId, name] : libraries)
            if (libraryId == id) return &name;
        return nullptr;
    };
    auto readLibrary = [&]() {
        std::int32_t id;
        std::string name;
        if (!in.Int32(id, "a library record") || !in.String(name, "a library name")) return false;
        if (libraryName(id)) return in.Fail(fmt::format("library id {} is declared twice", id));
        libraries.emplace_back(id, std::move(name));
        return true;
    };

    // Libraries may come first; the root object must be the next thing.
    for (;;) {
        if (!in.Byte(record, "the records")) return std::nullopt;
        if (record == kBinaryLibrary) {
            if (!readLibrary()) return std::nullopt;
            continue;
        }
        if (record == kClassWithMembersAndTypes) break;
        in.Fail(fmt::format("record type {} where the GameData record belongs", record));
        return std::nullopt;
    }

    std::int32_t objectId, memberCount, classLibrary;
    std::string className;
    if (!in.Int32(objectId, "the class record") || !in.String(className, "the class name") ||
        !in.Int32(memberCount, "the class record"))
        return std::nullopt;
    if (className != kClassName) {
        in.Fail("the stream holds a \"" + className + "\" record, not GameData");
        return std::nullopt;
    }
    if (objectId != rootId) {
        in.Fail(fmt::format("the root is object {} but GameData is object {}", rootId, objectId));
        return std::nullopt;
    }
    if (memberCount < 0) {
        in.Fail(fmt::format("impossible member count {}", memberCount));
        return std::nullopt;
    }
    // Every member takes at least a name length, a type and a value byte; checked before allocating.
    if (static_cast<std::size_t>(memberCount) > in.Left() / 3) {
        in.Fail(fmt::format("the stream ends inside the {} members", memberCount));
        return std::nullopt;
    }
    std::vector<Member> members(static_cast<std::size_t>(memberCount));
    for (auto& member : members)
        if (!in.String(member.name, "a member name")) return std::nullopt;
    for (auto& member : members) {
        if (!in.Byte(member.binaryType, "the member types")) return std::nullopt;
        if (member.binaryType > kPrimitiveArray) {
            in.Fail(fmt::format("member \"{}\" has unknown type {}", member.name, member.binaryType));
            return std::nullopt;
        }
    }
    for (auto& member : members) {
        std::string typeName;
        std::int32_t typeLibrary;
        switch (member.binaryType) {
            case kPrimitive:
            case kPrimitiveArray:
                if (!in.Byte(member.primitiveType, "the member types")) return std::nullopt;
                break;
            case kSystemClass:
                if (!in.String(typeName, "the member types")) return std::nullopt;
                break;
            case kClass:
                if (!in.String(typeName, "the member types") || !in.Int32(typeLibrary, "the member types"))
                    return std::nullopt;
                break;
            default:
                break;
        }
    }
    if (!in.Int32(classLibrary, "the class record")) return std::nullopt;
    const std::string* library = libraryName(classLibrary);
    if (!library) {
        in.Fail(fmt::format("GameData names library {}, which is not declared", classLibrary));
        return std::nullopt;
    }
    if (!IsGameLibrary(*library)) {
        in.Fail("GameData comes from another library (\"" + *library + "\")");
        return std::nullopt;
    }

    std::array<std::optional<std::int32_t>, kMemberNames.size()> values;
    for (std::size_t m = 0; m < members.size(); ++m) {
        const Member& member = members[m];
        for (std::size_t other = 0; other < m; ++other)
            if (members[other].name == member.name) {
                in.Fail("member \"" + member.name + "\" appears twice");
                return std::nullopt;
            }
        std::size_t field = kMemberNames.size();
        for (std::size_t f = 0; f < kMemberNames.size(); ++f)
            if (member.name == kMemberNames[f]) field = f;
        if (field < kMemberNames.size()) {
            if (member.binaryType != kPrimitive || member.primitiveType != kInt32) {
                in.Fail("member \"" + member.name + "\" is not a 32-bit integer");
                return std::nullopt;
            }
            std::int32_t value;
            if (!in.Int32(value, member.name)) return std::nullopt;
            values[field] = value;
        } else if (member.binaryType == kPrimitive) {
            if (!SkipPrimitive(in, member.primitiveType, member.name)) return std::nullopt;
        } else if (member.binaryType == kString) {
            if (!SkipStringValue(in, member.name)) return std::nullopt;
        } else {
            in.Fail("member \"" + member.name + "\" has a type this reader does not follow");
            return std::nullopt;
        }
    }
    for (std::size_t f = 0; f < kMemberNames.size(); ++f)
        if (!values[f]) {
            in.Fail("member \"" + std::string(kMemberNames[f]) + "\" is missing");
            return std::nullopt;
        }

    // Strings that string members refer to, and libraries, may follow before the end.
    for (;;) {
        if (!in.Byte(record, "the records after GameData")) return std::nullopt;
        if (record == kMessageEnd) break;
        std::int32_t id;
        std::string text;
        if (record == kBinaryObjectString) {
            if (!in.Int32(id, "a string record") || !in.String(text, "a string record")) return std::nullopt;
        } else if (record == kBinaryLibrary) {
            if (!readLibrary()) return std::nullopt;
        } else {
            in.Fail(fmt::format("record type {} after GameData", record));
            return std::nullopt;
        }
    }
    // Bytes after the end record are not part of the stream and are ignored.
    return GameData(*values[0], *values[1], *values[2], *values[3], *values[4]);
}

}  // namespace

std::array<std::uint8_t, SaveStream::kSize> SaveStream::Encode(const GameData& data) {
    Writer out;
    out.Byte(kHeader);
    out.Int32(kRootId);
    out.Int32(-1);  // header id
    out.Int32(1);   // major version
    out.Int32(0);   // minor version
    out.Byte(kBinaryLibrary);
    out.Int32(kLibraryId);
    out.String(kLibraryName);
    out.Byte(kClassWithMembersAndTypes);
    out.Int32(kRootId);
    out.String(kClassName);
    out.Int32(static_cast<std::int32_t>(kMemberNames.size()));
    for (auto name : kMemberNames)
        out.String(name);
    for (std::size_t i = 0; i < kMemberNames.size(); ++i)
        out.Byte(kPrimitive);
    for (std::size_t i = 0; i < kMemberNames.size(); ++i)
        out.Byte(kInt32);
    out.Int32(kLibraryId);
    for (int value :
         {data.currentLvl, data.currentGold, data.currentFiremen, data.fireFightSpeed, data.sessionCount})
        out.Int32(value);
    out.Byte(kMessageEnd);

    std::array<std::uint8_t, kSize> bytes{};
    std::copy(out.Bytes().begin(), out.Bytes().end(), bytes.begin());
    return bytes;
}

std::optional<GameData> SaveStream::Decode(std::span<const std::uint8_t> bytes, std::string& error) {
    Reader in(bytes);
    auto data = DecodeStream(in);
    error = data ? std::string() : in.Error();
    return data;
}

}  // namespace firebrigade
