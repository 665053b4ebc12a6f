#pragma once
// Maps in the chunked voxel format of common voxel editors ("VOX " version 150): a voxel per block,
// its colour index the block's palette index + 1 (index 0 means empty), the colours those of the
// palette's templates.
//
// Layout written: MAIN holds one SIZE/XYZI model pair per piece of at most 256 cells per axis, then the
// scene graph, one LAYR chunk and the RGBA palette. The scene graph is a root transform (named after
// the map) over a group with one transform per map layer (named after it, "_hidden" when the layer is
// hidden) over a group of that layer's pieces, each a transform with its "_t" translation over a
// shape. A piece's translation is its box's minimum corner + size / 2 (integer division), so voxel v
// of a piece of size s sits at t + v − s / 2. Voxel axes: x is the map's x, y the map's z, z the map's
// height (the format keeps z vertical).
//
// What does not survive: rotation and data of blocks, missing block records, and a second block in
// the same cell of one layer (the first one is kept). A block whose index is outside 0 … 254 is given
// the first colour index after the palette's entries, coloured like the fallback, and comes back with
// the index just past the palette (also drawn with the fallback). A palette whose entries beyond 254
// are used cannot be written.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace VimbleMapEditor::Core {
class VimbleMap;
}

namespace VimbleMapEditor::Export {

class VoxFile {
  public:
    static constexpr int32_t VERSION = 150;
    static constexpr int MAX_MODEL_SIZE = 256;
    static constexpr int MAX_COLOURS = 255;
    // A file may place one model many times; reading stops with an error past these.
    static constexpr size_t MAX_IMPORTED_VOXELS = size_t{1} << 24;
    static constexpr size_t MAX_NODE_VISITS = size_t{1} << 20;

    struct WriteReport {
        int voxels = 0;
        int models = 0;
        int sharedCells = 0;     // blocks left out because an earlier block of their layer took the cell
        int missingRecords = 0;  // null block records
        int outsidePalette = 0;  // blocks that took the fallback's colour index
        int turnedBlocks = 0;    // blocks written whose turn the file cannot keep
    };

    // `colours` holds one colour per palette entry; `fallback` colours blocks without an entry.
    // Throws engine::ContentError (naming `where`) for a map without blocks, a palette index the
    // format cannot hold, or more pieces or blocks than Decode reads back: it never writes a file
    // that Decode refuses.
    static std::string Encode(const Core::VimbleMap& map, const std::vector<engine::Color>& colours,
                              const engine::Color& fallback, const std::string& where,
                              WriteReport* report = nullptr);

    struct ReadReport {
        int voxels = 0;
        int64_t raisedBy = 0;  // cells the whole model was raised so that no block lies below height 0
    };

    // A map with one layer per layer transform of the scene graph (one layer for a file without one),
    // each voxel a block whose index is its colour index − 1. Every length and count is checked before
    // it is used, and positions are added up in 64 bits; a broken file, or one that places a voxel
    // outside the map's grid, throws engine::ContentError naming `where` and what is wrong.
    static std::unique_ptr<Core::VimbleMap> Decode(std::string_view bytes, const std::string& where,
                                                   ReadReport* report = nullptr);
};

}  // namespace VimbleMapEditor::Export
