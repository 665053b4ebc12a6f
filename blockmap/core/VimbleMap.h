#pragma once
// A block map: an ordered list of layers, each an ordered list of blocks on an integer grid.
// A data asset (named, stored as a file, or made at run time by the generator).
//
// Indices that name nothing make the editing operations do nothing, without a message: editing tools
// call them with whatever the user pointed at.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blockmap/core/Bounds.h"
#include "blockmap/core/TemplateRef.h"
#include "blockmap/core/VimbleLayer.h"
#include "engine/core/DataAsset.h"

namespace VimbleMapEditor::Core {

class VimblePalette;

// For every layer, for every block: the template its palette index selected when the snapshot was taken.
using BlockTemplateSnapshot = std::vector<std::vector<TemplateRef>>;

class VimbleMap final : public engine::DataAsset {
  public:
    std::vector<std::unique_ptr<VimbleLayer>>& Layers() { return m_Layers; }
    const std::vector<std::unique_ptr<VimbleLayer>>& Layers() const { return m_Layers; }
    int32_t LayerCount() const { return static_cast<int32_t>(m_Layers.size()); }

    // The layer at `index`, or null when there is none.
    VimbleLayer* operator[](int index) const;
    // Block first, layer second; null when either names nothing.
    VimbleBlock* operator()(int blockIndex, int layerIndex) const;

    // Appends a default layer named `layerName` (stored as given, empty included) and returns it.
    VimbleLayer& AddLayer(std::string layerName);
    void RemoveLayer(int index);
    // Exchanges two layers.
    void SwipeLayer(int index, int altIndex);
    // Moves every block of `from` (the same objects) to the end of `to`, then removes `from`; layers
    // behind it move down by one. Merging a layer into itself is refused (it would walk a list while
    // appending to it).
    void MergeLayer(int from, int to);
    // Removes blocks whose position an earlier block already holds. A negative index covers all layers
    // with one shared set of positions (the lower layer wins); otherwise only that layer.
    void RemoveOverlappedBlocks(int index);
    // The box around every block's cell, always including the cell at the origin.
    Bounds GetMapBounds(float cellSize) const;
    int32_t GetBlockCount() const;

    // Snapshot of the templates the blocks use now; none without a palette.
    std::optional<BlockTemplateSnapshot> GetBlockTemplates(const VimblePalette* palette) const;
    // Points every block at the first palette entry that holds its snapshot template again (-1 when the
    // template is gone); blocks without a snapshot template keep their index.
    void SetBlockTemplateIndexs(const BlockTemplateSnapshot* snapshot, const VimblePalette* palette);

    template <class B>
    static void Reflect(B& b) {
        b.Field("m_Layers", &VimbleMap::m_Layers);
    }

  private:
    std::vector<std::unique_ptr<VimbleLayer>> m_Layers;
};

}  // namespace VimbleMapEditor::Core
