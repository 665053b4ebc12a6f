/*
 * Turns a block map into one checksummed byte string and back, and saves or loads that string as a
 * file. Encoding writes a header with a placeholder length, then the name and layers, patches the
 * length and appends a hash of what precedes it. Decoding goes in two steps: ReadHeader settles
 * signature, version, length and checksum, and only then does a single MapReader walk the payload
 * through ReadLayer and ReadBlocks. Those functions keep the reader's layer, layerName and block
 * fields current, because its messages are built from them.
 */
#include "blockmap/core/VimbleMapBinary.h"

#include <fmt/format.h>

#include <cstring>
#include <limits>

#include "blockmap/core/VimbleBlockBatch.h"
#include "blockmap/core/VimbleMap.h"
#include "engine/core/ByteReader.h"
#include "engine/core/ByteWriter.h"
#include "engine/core/ContentError.h"
#include "engine/core/DurableFile.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace VimbleMapEditor::Core {

namespace {

constexpr char kMagic[4] = {'V', 'M', 'A', 'P'};
// Signature 4, version 2, flags 2 and payload length 8 bytes, so the length field sits at offset
// 8, where Encode patches it.
constexpr size_t kHeaderSize = 16;
constexpr size_t kTrailerSize = 8;
// Flags 1, rotation 1, three coordinates of 2 and a palette index of 4 bytes; the writer and
// reader of records must both add up to this.
constexpr size_t kRecordSize = 12;
constexpr uint8_t kPresent = 1, kHasData = 2;

// Reads the file; every read names what it reads, so that a short file says what was cut off, and
// a failure names the file and where inside the map the reader is.
class MapReader : public engine::ByteReader {
  public:
    // Keeps a reference to `where`, not a copy, so the caller's string has to outlive the reader.
    MapReader(std::string_view bytes, const std::string& where) : ByteReader(bytes), where_(where) {}

    // The first repair of a file is named; later ones of the same file go without a word.
    void WarnOnce(const std::string& what) {
        if (warned_) return;
        warned_ = true;
        engine::Log::Warning(where_ + ": " + Context() + what);
    }
    std::string Text(const char* what) { return std::string(Take(Le<uint32_t>(what), what)); }

    // Where inside the map the reader is, for messages.
    int layer = -1;
    std::string layerName;
    // While negative, the block is left out of messages.
    int64_t block = -1;

  protected:
    std::string Describe(const std::string& what) const override { return where_ + ": " + Context() + what; }
    std::string ShortMessage(uint64_t n, std::string_view what) const override {
        return fmt::format("the file ends at byte {} inside {} ({} bytes needed, {} left)", size(), what, n,
                           left());
    }

  private:
    // Layer 2 named Water with block 5 gives "layer 2 'Water': block 5: "; with both indices at -1
    // the result is empty.
    std::string Context() const {
        std::string c;
        if (layer >= 0) c += fmt::format("layer {} '{}': ", layer, layerName);
        if (block >= 0) c += fmt::format("block {}: ", block);
        return c;
    }
    const std::string& where_;
    bool warned_ = false;
};

// A longer string is refused because the cast would keep only the low 32 bits: a length of 2^32 +
// 5 would be stored as 5, and the reader would take the rest of the text for the next field.
void WriteText(engine::ByteWriter& w, std::string_view s) {
    if (s.size() > std::numeric_limits<uint32_t>::max())
        throw engine::ContentError("a string is too long to store");
    w.Le(static_cast<uint32_t>(s.size()));
    w.Bytes(s);
}

void WriteLayer(engine::ByteWriter& w, const VimbleLayer* layer) {
    w.U8(layer ? 1 : 0);
    if (!layer) return;
    if (layer->Blocks.size() > std::numeric_limits<uint32_t>::max())
        throw engine::ContentError("too many blocks in a layer to store");
    WriteText(w, layer->LayerName);
    w.U8(layer->Visible ? 1 : 0);
    w.Le(static_cast<uint32_t>(layer->Blocks.size()));
    for (const auto& b : layer->Blocks) {
        if (!b) {
            // Twelve zero bytes read back as flags 0, a missing block, so the blocks behind it
            // keep their positions in the list.
            w.Zeros(kRecordSize);
            continue;
        }
        w.U8(static_cast<uint8_t>(kPresent | (b->Data().empty() ? 0 : kHasData)));
        w.U8(static_cast<uint8_t>(b->RotZ()));
        // A block at (-2, 3, 5) with rotation 1, palette index 7 and no data is stored as 01 01 FE
        // FF 03 00 05 00 07 00 00 00.
        w.Le(static_cast<int16_t>(b->X()));
        w.Le(static_cast<uint16_t>(b->Y()));
        w.Le(static_cast<int16_t>(b->Z()));
        w.Le(static_cast<int32_t>(b->Index()));
    }
    // Strings follow in a second pass to keep the records at a fixed size. The condition must
    // match the one that set kHasData, or the reader would pair strings with the wrong blocks.
    for (const auto& b : layer->Blocks)
        if (b && !b->Data().empty()) WriteText(w, b->Data());
}

// Checks the header, the payload length and the checksum; returns the header and payload.
std::string_view ReadHeader(std::string_view bytes, const std::string& where) {
    MapReader r(bytes, where);
    // A file cut off inside the signature is a short map, not some other file.
    if (bytes.size() < sizeof kMagic && std::string_view(kMagic, sizeof kMagic).starts_with(bytes))
        r.Need(sizeof kMagic, "the signature");
    if (!VimbleMapBinary::HasSignature(bytes))
        r.Fail("not a binary block map (it does not start with \"VMAP\")");
    r.Skip(sizeof kMagic, "the signature");
    const uint16_t version = r.Le<uint16_t>("the version");
    if (version != VimbleMapBinary::VERSION)
        r.Fail(fmt::format("format version {} is not one this program reads (it reads version {})", version,
                           VimbleMapBinary::VERSION));
    if (const uint16_t flags = r.Le<uint16_t>("the header flags"); flags != 0)
        r.Fail(fmt::format("unknown header flags {:#x}", flags));
    const uint64_t payload = r.Le<uint64_t>("the payload length");
    // Has to come before the subtraction below, which is unsigned and would wrap around for a file
    // shorter than 24 bytes.
    if (bytes.size() < kHeaderSize + kTrailerSize) r.Fail("the file ends before its checksum");
    const uint64_t held = bytes.size() - kHeaderSize - kTrailerSize;
    // An unnamed map without layers has a payload of 8 bytes (name length and layer count), so its
    // file has 32 bytes and 32 - 16 - 8 = 8 matches. Testing this before the checksum lets a
    // truncated file be reported as cut off rather than damaged.
    if (payload != held)
        r.Fail(fmt::format(
            "the header announces {} bytes of map data, but the file holds {} (cut off or padded)", payload,
            held));
    const std::string_view body = bytes.substr(0, kHeaderSize + payload);
    engine::ByteReader trailer(bytes.substr(body.size()));
    if (trailer.Le<uint64_t>("the checksum") != engine::Fnv1a64::Of(body))
        r.Fail("the checksum does not match: the file is damaged");
    return body;
}

// The block records of a layer, then the data strings of those that have one.
void ReadBlocks(MapReader& p, VimbleLayer& layer) {
    const uint32_t count = p.Le<uint32_t>("the block count");
    // The product is formed in 64 bits, since a large count times 12 does not fit in 32. Taking
    // the whole run at once also moves `p` on to the first data string while `records` steps
    // through the blocks.
    engine::ByteReader records(p.Take(static_cast<uint64_t>(count) * kRecordSize, "the block records"));
    // The layer's records share one allocation; its length was checked against the bytes above.
    layer.Blocks.resize(count);
    VimbleBlockBatch batch(count);
    VimbleBlockBatch::Writer writer(batch, 0, layer.Blocks.data());
    std::vector<uint32_t> withData;
    for (uint32_t i = 0; i < count; ++i) {
        const auto flags = records.U8("a block record");
        // Leaves 0, 1 and 3 as valid values; 2 would announce data for a block that is not there.
        if (flags & ~(kPresent | kHasData) || (flags & kHasData && !(flags & kPresent))) {
            p.block = i;
            p.Fail(fmt::format("flags {:#x} are not valid", flags));
        }
        if (!(flags & kPresent)) {
            // The flags byte is already consumed, so 11 bytes remain; the writer skips too, which
            // keeps slot i in step with record i.
            records.Skip(kRecordSize - 1, "a block record");
            writer.Skip();
            continue;
        }
        const auto rot = records.U8("a block record");
        if (rot > VimbleBlock::MAX_ROTATION) {
            p.block = i;
            p.WarnOnce(
                fmt::format("rotation {} is outside 0 to 3 quarter turns: read as 3 (here and in "
                            "any further block of the file)",
                            rot));
            // Reading goes on after this warning, so the position is cleared lest a later message
            // blame this block.
            p.block = -1;
        }
        const int16_t x = records.Le<int16_t>("a block record");
        const uint16_t y = records.Le<uint16_t>("a block record");
        const int16_t z = records.Le<int16_t>("a block record");
        const int32_t index = records.Le<int32_t>("a block record");
        writer.Put({x, y, z}, index, rot);
        if (flags & kHasData) withData.push_back(i);
    }
    // Runs in record order, the order in which the strings were written; nothing else in the file
    // ties a string to its block.
    for (const uint32_t i : withData) {
        p.block = i;
        layer.Blocks[i]->SetData(p.Text("the block's data"));
    }
    p.block = -1;
}

// Returns null for a layer stored as missing, and Decode appends that null so that later layers
// keep their indices.
std::unique_ptr<VimbleLayer> ReadLayer(MapReader& p) {
    const uint8_t present = p.U8("the layer's presence byte");
    if (present > 1) p.Fail(fmt::format("presence byte {} (0 or 1 expected)", present));
    if (!present) return nullptr;
    auto layer = std::make_unique<VimbleLayer>();
    layer->LayerName = p.Text("the layer name");
    // Set before the blocks are read, so that errors in them name the layer.
    p.layerName = layer->LayerName;
    const uint8_t visible = p.U8("the visibility byte");
    if (visible > 1) p.Fail(fmt::format("visibility byte {} (0 or 1 expected)", visible));
    layer->Visible = visible == 1;
    ReadBlocks(p, *layer);
    return layer;
}

}  // namespace

// The size test keeps memcmp inside the given bytes, so a caller may pass just the head of a file,
// even an empty one.
bool VimbleMapBinary::HasSignature(std::string_view bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

std::string VimbleMapBinary::Encode(const VimbleMap& map) {
    // Only a reservation: data strings are not counted, and the buffer grows if they need more
    // room. The 8 covers the map name's length and the layer count.
    size_t estimate = kHeaderSize + kTrailerSize + 8 + map.name.size();
    for (const auto& layer : map.Layers())
        if (layer) estimate += 16 + layer->LayerName.size() + layer->Blocks.size() * kRecordSize;
    std::string out;
    out.reserve(estimate);
    engine::ByteWriter w(out);
    w.Bytes(std::string_view(kMagic, sizeof kMagic));
    w.Le<uint16_t>(VERSION);
    w.Le<uint16_t>(0);
    w.Le<uint64_t>(0);  // payload length, filled in below

    if (map.Layers().size() > std::numeric_limits<uint32_t>::max())
        throw engine::ContentError("too many layers to store");
    WriteText(w, map.name);
    w.Le(static_cast<uint32_t>(map.Layers().size()));
    for (const auto& layer : map.Layers())
        WriteLayer(w, layer.get());
    w.PatchLe<uint64_t>(8, out.size() - kHeaderSize);
    // Must follow the patch, because the hash covers the header with its final length.
    w.Le(engine::Fnv1a64::Of(out));
    return out;
}

std::unique_ptr<VimbleMap> VimbleMapBinary::Decode(std::string_view bytes, const std::string& where) {
    // Parse the payload only (the trailer is checked).
    MapReader p(ReadHeader(bytes, where), where);
    // The view still includes the header ReadHeader checked, so it is stepped over here.
    p.Skip(kHeaderSize, "the header");
    auto map = std::make_unique<VimbleMap>();
    map->name = p.Text("the map name");
    const uint32_t layers = p.Le<uint32_t>("the layer count");
    // Each layer takes at least one byte: a count above what is left cannot be right.
    p.Need(layers, "the layers");
    map->Layers().reserve(layers);
    for (uint32_t l = 0; l < layers; ++l) {
        p.layer = static_cast<int>(l);
        p.layerName.clear();
        map->Layers().push_back(ReadLayer(p));
    }
    // Leftover bytes belong to no layer, so the message below should not name one.
    p.layer = -1;
    if (!p.atEnd()) p.Fail(fmt::format("{} bytes follow the last layer", p.left()));
    return map;
}

// The map is encoded in full before Write is called, so a map that cannot be encoded throws with
// the file untouched.
void VimbleMapBinary::Save(const VimbleMap& map, const std::filesystem::path& file) {
    std::string error;
    if (!engine::DurableFile::Write(file, Encode(map), engine::DurableFile::kDefaultMode, &error))
        throw engine::ContentError(error);
}

std::unique_ptr<VimbleMap> VimbleMapBinary::Load(const std::filesystem::path& file) {
    const std::string bytes = engine::JsonParser::ReadFile(file, file.string());
    return Decode(bytes, file.string());
}

}  // namespace VimbleMapEditor::Core
