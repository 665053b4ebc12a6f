/*
 * Turns a map into one checksummed byte string and back, and moves that string to and from disk.
 * Encode appends through Writer, then patches the payload length into the header and hashes the
 * result. Decode works in the opposite direction with two Readers: the first validates signature,
 * version, flags, length and checksum, and the second parses the payload once those have passed.
 * Blocks are stored as fixed-size records followed by their variable-length data strings, so both
 * sides walk a layer's blocks twice, in the same order.
 */
#include "blockmap/core/VimbleMapBinary.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "blockmap/core/VimbleMap.h"
#include "engine/core/DurableFile.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace VimbleMapEditor::Core {

namespace {

constexpr char kMagic[4] = {'V', 'M', 'A', 'P'};
// Header: 4 signature + 2 version + 2 flags + 8 length = 16. Record: 1 flags + 1 rotation + 2 + 2
// + 2 position + 4 index = 12. These must change together with the writes in Encode and the
// offsets in Decode.
constexpr size_t kHeaderSize = 16;
constexpr size_t kTrailerSize = 8;
constexpr size_t kRecordSize = 12;
constexpr uint8_t kPresent = 1, kHasData = 2;

// The multiplication wraps modulo 2^64 by design. The cast to uint8_t matters where char is
// signed: a byte of 0x80 or more would otherwise sign-extend and flip the upper bits of the hash.
uint64_t Fnv1a64(std::string_view bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

// Appends to a string it does not own, so Encode can mix these calls with direct appends to the
// same buffer.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    template <class T>
    void Le(T value) {
        // Shifting the unsigned form gives the same bytes on any host: int16_t -2 is 0xFFFE and is
        // written as FE FF.
        auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            out_.push_back(static_cast<char>(static_cast<uint8_t>(u >> (8 * i))));
    }
    void Text(std::string_view s) {
        if (s.size() > std::numeric_limits<uint32_t>::max())
            throw std::length_error("a string is too long to store");
        Le(static_cast<uint32_t>(s.size()));
        out_.append(s);
    }

  private:
    std::string& out_;
};

// Reads from a byte range; every read names what it reads, so that a short file says what was cut off.
class Reader {
  public:
    // Only a view and a reference are kept, so both the bytes and `where` must outlive the reader.
    Reader(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw engine::ContentError(where_ + ": " + Context() + what);
    }
    // The first repair of a file is named; later ones of the same file go without a word.
    void WarnOnce(const std::string& what) {
        if (warned_) return;
        warned_ = true;
        engine::Log::Warning(where_ + ": " + Context() + what);
    }
    // Reads advance pos_ only after this check, so pos_ never passes the end and the subtraction
    // cannot wrap. Comparing with what is left, instead of adding n to pos_, also avoids overflow
    // for a huge n.
    void Need(uint64_t n, const char* what) const {
        if (bytes_.size() - pos_ < n)
            Fail(fmt::format("the file ends at byte {} inside {} ({} bytes needed, {} left)", bytes_.size(),
                             what, n, bytes_.size() - pos_));
    }
    template <class T>
    T Le(const char* what) {
        Need(sizeof(T), what);
        std::make_unsigned_t<T> u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        return static_cast<T>(u);
    }
    std::string Text(const char* what) {
        const uint32_t n = Le<uint32_t>(what);
        Need(n, what);
        std::string s(bytes_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    const char* Take(uint64_t n, const char* what) {
        Need(n, what);
        const char* p = bytes_.data() + pos_;
        pos_ += static_cast<size_t>(n);
        return p;
    }
    size_t pos() const { return pos_; }

    // Where inside the map the reader is, for messages.
    int layer = -1;
    std::string layerName;
    // -1 leaves the block out of messages; the 64-bit type holds that as well as any u32 block
    // number.
    int64_t block = -1;

  private:
    std::string Context() const {
        std::string c;
        if (layer >= 0) c += fmt::format("layer {} '{}': ", layer, layerName);
        if (block >= 0) c += fmt::format("block {}: ", block);
        return c;
    }
    std::string_view bytes_;
    const std::string& where_;
    size_t pos_ = 0;
    bool warned_ = false;
};

// Unlike Reader::Le this checks no bounds and moves no position; the caller must already know that
// sizeof(T) bytes are there.
template <class T>
T FromLe(const char* p) {
    std::make_unsigned_t<T> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u |= static_cast<std::make_unsigned_t<T>>(static_cast<uint8_t>(p[i])) << (8 * i);
    return static_cast<T>(u);
}

}  // namespace

bool VimbleMapBinary::HasSignature(std::string_view bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

std::string VimbleMapBinary::Encode(const VimbleMap& map) {
    // Only a reservation: the data strings are not counted, so the buffer may still grow. The 8
    // covers the map name's length and the layer count.
    size_t estimate = kHeaderSize + kTrailerSize + 8 + map.name.size();
    for (const auto& layer : map.Layers())
        if (layer) estimate += 16 + layer->LayerName.size() + layer->Blocks.size() * kRecordSize;
    std::string out;
    out.reserve(estimate);
    Writer w(out);
    out.append(kMagic, sizeof kMagic);
    w.Le<uint16_t>(VERSION);
    w.Le<uint16_t>(0);
    w.Le<uint64_t>(0);  // payload length, filled in below

    if (map.Layers().size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many layers to store");
    w.Text(map.name);
    w.Le<uint32_t>(static_cast<uint32_t>(map.Layers().size()));
    for (const auto& layer : map.Layers()) {
        w.Le<uint8_t>(layer ? 1 : 0);
        if (!layer) continue;
        if (layer->Blocks.size() > std::numeric_limits<uint32_t>::max())
            throw std::length_error("too many blocks in a layer to store");
        w.Text(layer->LayerName);
        w.Le<uint8_t>(layer->Visible ? 1 : 0);
        w.Le<uint32_t>(static_cast<uint32_t>(layer->Blocks.size()));
        for (const auto& b : layer->Blocks) {
            if (!b) {
                // A missing block still takes a full record, because Decode finds record i at i *
                // kRecordSize.
                out.append(kRecordSize, '\0');
                continue;
            }
            w.Le<uint8_t>(static_cast<uint8_t>(kPresent | (b->Data().empty() ? 0 : kHasData)));
            w.Le<uint8_t>(static_cast<uint8_t>(b->RotZ()));
            w.Le<int16_t>(static_cast<int16_t>(b->X()));
            w.Le<uint16_t>(static_cast<uint16_t>(b->Y()));
            w.Le<int16_t>(static_cast<int16_t>(b->Z()));
            w.Le<int32_t>(b->Index());
        }
        // No block number is written with a string; kHasData in the records alone tells the reader
        // whose it is. The test here must therefore match the one that sets the flag.
        for (const auto& b : layer->Blocks)
            if (b && !b->Data().empty()) w.Text(b->Data());
    }
    const uint64_t payload = out.size() - kHeaderSize;
    // Offset 8 is just past the signature, version and flags. The length has to be in place before
    // the hash, which covers the header too.
    for (size_t i = 0; i < 8; ++i)
        out[8 + i] = static_cast<char>(static_cast<uint8_t>(payload >> (8 * i)));
    w.Le<uint64_t>(Fnv1a64(out));
    return out;
}

std::unique_ptr<VimbleMap> VimbleMapBinary::Decode(std::string_view bytes, const std::string& where) {
    // This reader handles the header only. For an input shorter than the signature but matching
    // its start, even an empty one, the Need below always throws.
    Reader r(bytes, where);
    // A file cut off inside the signature is a short map, not some other file.
    if (bytes.size() < sizeof kMagic && std::string_view(kMagic, sizeof kMagic).starts_with(bytes))
        r.Need(sizeof kMagic, "the signature");
    if (!HasSignature(bytes)) r.Fail("not a binary block map (it does not start with \"VMAP\")");
    r.Take(sizeof kMagic, "the signature");
    const uint16_t version = r.Le<uint16_t>("the version");
    if (version != VERSION)
        r.Fail(fmt::format("format version {} is not one this program reads (it reads version {})", version,
                           VERSION));
    if (const uint16_t flags = r.Le<uint16_t>("the header flags"); flags != 0)
        r.Fail(fmt::format("unknown header flags {:#x}", flags));
    const uint64_t payload = r.Le<uint64_t>("the payload length");
    // Has to precede the subtraction: 20 bytes minus the 24 of header and trailer would wrap to a
    // huge unsigned number.
    if (bytes.size() < kHeaderSize + kTrailerSize) r.Fail("the file ends before its checksum");
    const uint64_t held = bytes.size() - kHeaderSize - kTrailerSize;
    // Exact equality rules out both missing and extra bytes, and bounds payload before it is used
    // as an offset. A 100-byte file must announce 76.
    if (payload != held)
        r.Fail(fmt::format(
            "the header announces {} bytes of map data, but the file holds {} (cut off or padded)", payload,
            held));
    const std::string_view body = bytes.substr(0, kHeaderSize + payload);
    const uint64_t stored = FromLe<uint64_t>(bytes.data() + kHeaderSize + payload);
    if (stored != Fnv1a64(body)) r.Fail("the checksum does not match: the file is damaged");

    // Parse the payload only (the trailer is checked).
    Reader p(body, where);
    p.Take(kHeaderSize, "the header");
    auto map = std::make_unique<VimbleMap>();
    map->name = p.Text("the map name");
    const uint32_t layers = p.Le<uint32_t>("the layer count");
    // Each layer takes at least one byte: a count above what is left cannot be right.
    p.Need(layers, "the layers");
    // Reached only after the count was compared with the bytes left, so a damaged count cannot
    // request a giant allocation.
    map->Layers().reserve(layers);
    for (uint32_t l = 0; l < layers; ++l) {
        p.layer = static_cast<int>(l);
        p.layerName.clear();
        p.block = -1;
        const uint8_t present = p.Le<uint8_t>("the layer's presence byte");
        if (present > 1) p.Fail(fmt::format("presence byte {} (0 or 1 expected)", present));
        if (!present) {
            map->Layers().push_back(nullptr);
            continue;
        }
        auto layer = std::make_unique<VimbleLayer>();
        layer->LayerName = p.Text("the layer name");
        p.layerName = layer->LayerName;
        const uint8_t visible = p.Le<uint8_t>("the visibility byte");
        if (visible > 1) p.Fail(fmt::format("visibility byte {} (0 or 1 expected)", visible));
        layer->Visible = visible == 1;
        const uint32_t count = p.Le<uint32_t>("the block count");
        // The product is formed in 64 bits, where the largest u32 count times 12 still fits.
        // Taking all records at once leaves the reader at the first data string, while the loop
        // below works from the pointer.
        const char* records = p.Take(static_cast<uint64_t>(count) * kRecordSize, "the block records");
        layer->Blocks.reserve(count);
        size_t withData = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const char* rec = records + static_cast<size_t>(i) * kRecordSize;
            const auto flags = static_cast<uint8_t>(rec[0]);
            // Flags 0, 1 and 3 pass; 2 (data without a block) and anything from 4 up fail.
            // Refusing 2 is what lets the data pass below dereference Blocks[i] without a null
            // test.
            if (flags & ~(kPresent | kHasData) || (flags & kHasData && !(flags & kPresent))) {
                p.block = i;
                p.Fail(fmt::format("flags {:#x} are not valid", flags));
            }
            if (!(flags & kPresent)) {
                layer->Blocks.push_back(nullptr);
                continue;
            }
            const auto rot = static_cast<uint8_t>(rec[1]);
            if (rot > VimbleBlock::MAX_ROTATION) {
                // Set just for the warning's text and reset after it, so that later messages do
                // not name this block.
                p.block = i;
                p.WarnOnce(
                    fmt::format("rotation {} is outside 0 to 3 quarter turns: read as 3 (here and in "
                                "any further block of the file)",
                                rot));
                p.block = -1;
            }
            auto b = std::make_unique<VimbleBlock>();
            b->SetRotZ(rot);
            b->SetPosition({FromLe<int16_t>(rec + 2), FromLe<uint16_t>(rec + 4), FromLe<int16_t>(rec + 6)});
            b->SetIndex(FromLe<int32_t>(rec + 8));
            withData += (flags & kHasData) ? 1 : 0;
            layer->Blocks.push_back(std::move(b));
        }
        // Second pass over the same records, now consuming strings. It stops once withData reaches
        // zero, so a layer without data skips it entirely.
        for (uint32_t i = 0; i < count && withData > 0; ++i)
            if (static_cast<uint8_t>(records[static_cast<size_t>(i) * kRecordSize]) & kHasData) {
                p.block = i;
                layer->Blocks[i]->SetData(p.Text("the block's data"));
                --withData;
            }
        p.block = -1;
        map->Layers().push_back(std::move(layer));
    }
    p.layer = -1;
    // Catches a payload whose length and checksum agree but whose counts describe fewer bytes than
    // it holds.
    if (p.pos() != body.size()) p.Fail(fmt::format("{} bytes follow the last layer", body.size() - p.pos()));
    return map;
}

// Encoding finishes in memory before the write starts, so a std::length_error from it leaves the
// file untouched.
void VimbleMapBinary::Save(const VimbleMap& map, const std::filesystem::path& file) {
    std::string error;
    if (!engine::DurableFile::Write(file, Encode(map), engine::DurableFile::kDefaultMode, &error))
        throw engine::ContentError(error);
}

// The whole file is held in memory while decoding; the map copies its strings out, so nothing
// points into the buffer afterwards.
std::unique_ptr<VimbleMap> VimbleMapBinary::Load(const std::filesystem::path& file) {
    const std::string bytes = engine::JsonParser::ReadFile(file, file.string());
    return Decode(bytes, file.string());
}

}  // namespace VimbleMapEditor::Core
