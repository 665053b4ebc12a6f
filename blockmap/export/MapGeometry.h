#pragma once
// What a map draws with a palette, as a map renderer in Release mode builds it (special blocks at
// work: adaptive blocks take the variant that fits their neighbours, random blocks choose and keep
// their choice in the record), without keeping a scene object per block.
//
// The renderer copies each template once to learn what it draws; blocks of ordinary templates are
// then placed from their records alone. Blocks of special templates need their own copy (what they
// draw depends on the block): each is copied, read and destroyed in turn, in the renderer's order, so
// that random choices come out as a full build makes them, and only the kind of block it turned out
// to be is kept (4 bytes a special block). What stays is the map, the kinds of block and the cells of
// solid blocks (CellSet); ForEachBlock makes the blocks again from the records each time.
//
// Like a build, this writes the special blocks' choices into the map's records (a random block's
// variant and turn, an adaptive block's turn of 0). The map must outlive the geometry and not change
// while it is used.

#include "blockmap/export/BlockGeometry.h"

namespace VimbleMapEditor::Core {
class VimbleMap;
class VimblePalette;
}  // namespace VimbleMapEditor::Core

namespace VimbleMapEditor::Export {

class MapGeometry {
  public:
    // The geometry is named after the map (else "Map"); the cell size is read as the renderer reads
    // it. `progress` hears the share of the map's records read (0 … 1) every few thousand, and 1 at
    // the end.
    static BlockGeometry Build(Core::VimbleMap& map, Core::VimblePalette& palette, float cellSize,
                               const std::function<void(float)>& progress = {});
};

}  // namespace VimbleMapEditor::Export
