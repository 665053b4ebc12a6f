/*
 * Looks up a block by its list position; the index is checked before it is cast, so a negative one
 * is reported with its own value.
 */
#include "blockmap/core/VimbleLayer.h"

#include <stdexcept>

namespace VimbleMapEditor::Core {

VimbleBlock* VimbleLayer::operator[](int index) const {
    if (index < 0 || static_cast<size_t>(index) >= Blocks.size())
        throw std::out_of_range("block index " + std::to_string(index) + " is outside the layer's " +
                                std::to_string(Blocks.size()) + " blocks");
    return Blocks[static_cast<size_t>(index)].get();
}

}  // namespace VimbleMapEditor::Core
