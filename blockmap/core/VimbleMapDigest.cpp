/*
 * Feeds a map's fields to a running FNV-1a hash in a fixed order, through a small buffer that is
 * emptied after each block. Changing the order or width of a field changes the digests of existing
 * maps.
 */
#include "blockmap/core/VimbleMapDigest.h"

#include <fmt/format.h>

#include <string_view>

#include "blockmap/core/VimbleMap.h"
#include "engine/core/ByteWriter.h"

namespace VimbleMapEditor::Core {

namespace {

// The length prefix keeps neighbouring strings apart: "ab", "c" and "a", "bc" give different
// bytes.
void AddText(engine::ByteWriter& w, std::string_view s) {
    w.Le(static_cast<uint32_t>(s.size()));
    w.Bytes(s);
}

}  // namespace

uint64_t MapDigest(const VimbleMap& map) {
    // The canonical bytes go to the hash a layer header or a block at a time, never the whole map.
    engine::Fnv1a64 h;
    std::string bytes;
    engine::ByteWriter w(bytes);
    // FNV-1a works byte by byte, so where the sequence is split does not affect the result.
    const auto flush = [&] {
        h.Add(bytes);
        bytes.clear();
    };
    AddText(w, map.name);
    w.Le(static_cast<uint32_t>(map.Layers().size()));
    for (const auto& layer : map.Layers()) {
        w.U8(layer ? 1 : 0);
        if (!layer) continue;
        AddText(w, layer->LayerName);
        w.U8(layer->Visible ? 1 : 0);
        w.Le(static_cast<uint32_t>(layer->Blocks.size()));
        for (const auto& b : layer->Blocks) {
            w.U8(b ? 1 : 0);
            if (b) {
                w.Le(static_cast<int16_t>(b->X()));
                w.Le(static_cast<uint16_t>(b->Y()));
                w.Le(static_cast<int16_t>(b->Z()));
                w.U8(static_cast<uint8_t>(b->RotZ()));
                w.Le(static_cast<int32_t>(b->Index()));
                AddText(w, b->Data());
            }
            flush();
        }
        flush();
    }
    // Picks up what no block flushed, such as the presence byte of a missing last layer.
    flush();
    return h.value();
}

std::string MapDigestHex(const VimbleMap& map) {
    return fmt::format("{:016x}", MapDigest(map));
}

}  // namespace VimbleMapEditor::Core
