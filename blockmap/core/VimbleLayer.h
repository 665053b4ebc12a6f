#pragma once
// A named, ordered list of blocks. The order is significant: loaders make one scene object per
// block in list order, and position in the list is how a block's object is found again.
// A layer owns its blocks; an entry may be missing (null), and every walker of the list skips those.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blockmap/core/VimbleBlock.h"

namespace VimbleMapEditor::Core {

class VimbleLayer {
  public:
    std::string LayerName = "Layer";
    bool Visible = true;
    std::vector<std::unique_ptr<VimbleBlock>> Blocks;

    // The block at `index` (null for a missing entry). An index outside the list is the caller's
    // error and throws std::out_of_range.
    VimbleBlock* operator[](int index) const;
    int32_t BlockCount() const { return static_cast<int32_t>(Blocks.size()); }

    template <class B>
    static void Reflect(B& b) {
        b.Field("LayerName", &VimbleLayer::LayerName)
            .Field("Visible", &VimbleLayer::Visible)
            .Field("Blocks", &VimbleLayer::Blocks);
    }
};

}  // namespace VimbleMapEditor::Core

template <>
struct engine::Codec<std::unique_ptr<VimbleMapEditor::Core::VimbleLayer>>
    : VimbleMapEditor::Core::NullableRecordCodec<VimbleMapEditor::Core::VimbleLayer> {};
