/*
 * Hashes a map's fields in a fixed order by feeding them to a running FNV-1a state. MapDigest
 * walks layers and blocks in list order, so reordering either changes the input, and MapDigestHex
 * formats the result. The byte sequence is the contract: altering a cast's width, the field order
 * or a presence byte changes existing digests.
 */
#include "blockmap/core/VimbleMapDigest.h"

#include <fmt/format.h>

#include <string_view>

#include "blockmap/core/VimbleMap.h"

namespace VimbleMapEditor::Core {

namespace {

// The state carries over between calls, so hashing pieces one after another equals hashing them
// joined together.
class Fnv1a64 {
  public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash_ ^= p[i];
            hash_ *= 0x100000001B3ull;
        }
    }
    template <class T>
    void Le(T value) {
        uint8_t bytes[sizeof(T)];
        auto u = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<uint8_t>(u >> (8 * i));
        Bytes(bytes, sizeof bytes);
    }
    void Text(std::string_view s) {
        // The length keeps neighbouring strings apart: without it "ab" then "c" would hash like
        // "a" then "bc".
        Le(static_cast<uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

uint64_t MapDigest(const VimbleMap& map) {
    Fnv1a64 h;
    h.Text(map.name);
    h.Le(static_cast<uint32_t>(map.Layers().size()));
    for (const auto& layer : map.Layers()) {
        h.Le(static_cast<uint8_t>(layer ? 1 : 0));
        if (!layer) continue;
        h.Text(layer->LayerName);
        h.Le(static_cast<uint8_t>(layer->Visible ? 1 : 0));
        h.Le(static_cast<uint32_t>(layer->Blocks.size()));
        for (const auto& b : layer->Blocks) {
            // The presence byte keeps a missing block distinct from no entry at all.
            h.Le(static_cast<uint8_t>(b ? 1 : 0));
            if (!b) continue;
            h.Le(static_cast<int16_t>(b->X()));
            h.Le(static_cast<uint16_t>(b->Y()));
            h.Le(static_cast<int16_t>(b->Z()));
            h.Le(static_cast<uint8_t>(b->RotZ()));
            h.Le(static_cast<int32_t>(b->Index()));
            h.Text(b->Data());
        }
    }
    return h.value();
}

std::string MapDigestHex(const VimbleMap& map) {
    return fmt::format("{:016x}", MapDigest(map));
}

}  // namespace VimbleMapEditor::Core
