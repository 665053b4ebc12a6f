#pragma once
// One edit of the studio, with what it takes to undo and redo it.

#include <cstdint>
#include <string>

#include "blockmap/core/Vector3Int.h"

namespace vimble::studio {

struct MapEdit {
    enum class Kind { Paint, Erase, Turn, AddLayer, LayerVisibility };
    Kind kind = Kind::Paint;
    int layer = 0;
    VimbleMapEditor::Core::Vector3Int cell{0};
    int blockIndex = -1;       // Erase: where the record stood in its layer
    int32_t paletteIndex = 0;  // Paint, Erase
    int rotBefore = 0, rotAfter = 0;
    std::string data;  // Erase: the record's data, so that a special block comes back as it was
    bool visibleBefore = true, visibleAfter = true;
};

}  // namespace vimble::studio
