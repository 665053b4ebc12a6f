#pragma once
// One change to a map, with what it takes to make and to take back: a block added, removed or altered
// in place, a layer added, a layer shown or hidden. A tool's use is a list of them (one undo step).

#include <cstdint>
#include <string>

#include "blockmap/core/Vector3Int.h"

namespace vimble::studio {

// What a block record holds besides its place.
struct BlockState {
    int32_t index = 0;  // palette entry
    int rot = 0;
    std::string data;  // a special block's memory (a random block's choice)
    bool operator==(const BlockState&) const = default;
};

struct MapEdit {
    enum class Kind { Add, Remove, Change, AddLayer, LayerVisibility };
    Kind kind = Kind::Add;
    int layer = 0;
    // Where the record stands in its layer's list: where an Add put it, where a Remove took it from,
    // where a Change found it. Checked against the cell before use; the cell decides when they differ.
    int blockIndex = -1;
    VimbleMapEditor::Core::Vector3Int cell{0};
    BlockState before, after;  // Remove: before; Add: after; Change: both
    bool visibleBefore = true, visibleAfter = true;
};

}  // namespace vimble::studio
