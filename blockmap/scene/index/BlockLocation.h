#pragma once
// The answer of a block lookup: where the block sits in the map's lists, and the record itself.
// Not found is (-1, -1, none).

#include <cstdint>

namespace VimbleMapEditor::Core {

class VimbleBlock;

struct BlockLocation {
    int32_t layerIndex = -1;
    int32_t blockIndex = -1;
    VimbleBlock* block = nullptr;

    bool found() const { return block != nullptr; }
    bool operator==(const BlockLocation&) const = default;
};

}  // namespace VimbleMapEditor::Core
