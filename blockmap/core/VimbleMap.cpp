/*
 * Edits and measures a map through its list of uniquely owned layers. The lookup operators turn a
 * bad index into null, and the editing calls return early on one. Layer and block entries may be
 * null, so bulk walks test them before use. The two template methods work as a pair:
 * GetBlockTemplates records which template each index selected, and SetBlockTemplateIndexs later
 * turns those back into indices, matching by layer and block position alone.
 */
#include "blockmap/core/VimbleMap.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "blockmap/core/VimblePalette.h"

namespace VimbleMapEditor::Core {

namespace {

bool Inside(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

// The stored widths (16 bits each) make a position fit one 64-bit key.
uint64_t PositionKey(const VimbleBlock& b) {
    // Casting to uint16_t first keeps a negative coordinate from sign-extending over its
    // neighbours' bits: X = -1 becomes 0xFFFF in bits 32 to 47. Position (1, 2, 3) gives
    // 0x0000000100020003.
    return (static_cast<uint64_t>(static_cast<uint16_t>(b.X())) << 32) |
           (static_cast<uint64_t>(static_cast<uint16_t>(b.Y())) << 16) |
           static_cast<uint64_t>(static_cast<uint16_t>(b.Z()));
}

}  // namespace

VimbleLayer* VimbleMap::operator[](int index) const {
    return Inside(index, m_Layers.size()) ? m_Layers[static_cast<size_t>(index)].get() : nullptr;
}

VimbleBlock* VimbleMap::operator()(int blockIndex, int layerIndex) const {
    const VimbleLayer* layer = (*this)[layerIndex];
    if (!layer || !Inside(blockIndex, layer->Blocks.size())) return nullptr;
    return layer->Blocks[static_cast<size_t>(blockIndex)].get();
}

// The layer lives behind a unique_ptr, so the returned reference survives later growth of the
// list, until that layer is removed.
VimbleLayer& VimbleMap::AddLayer(std::string layerName) {
    auto layer = std::make_unique<VimbleLayer>();
    layer->LayerName = std::move(layerName);
    m_Layers.push_back(std::move(layer));
    return *m_Layers.back();
}

void VimbleMap::RemoveLayer(int index) {
    if (!Inside(index, m_Layers.size())) return;
    m_Layers.erase(m_Layers.begin() + index);
}

void VimbleMap::SwipeLayer(int index, int altIndex) {
    if (!Inside(index, m_Layers.size()) || !Inside(altIndex, m_Layers.size())) return;
    std::swap(m_Layers[static_cast<size_t>(index)], m_Layers[static_cast<size_t>(altIndex)]);
}

// Missing entries of the source are dropped, not moved. The removal comes last because it shifts
// indices: merging layer 0 into 2 leaves the result at index 1.
void VimbleMap::MergeLayer(int from, int to) {
    if (from == to) return;
    VimbleLayer* source = (*this)[from];
    VimbleLayer* target = (*this)[to];
    if (!source || !target) return;
    for (auto& block : source->Blocks)
        if (block) target->Blocks.push_back(std::move(block));
    RemoveLayer(from);
}

void VimbleMap::RemoveOverlappedBlocks(int index) {
    if (index >= LayerCount()) return;
    const bool all = index < 0;
    const size_t first = all ? 0 : static_cast<size_t>(index);
    const size_t last = all ? m_Layers.size() : first + 1;

    std::unordered_set<uint64_t> seen;
    size_t expected = 0;
    for (size_t l = first; l < last; ++l)
        if (m_Layers[l]) expected += m_Layers[l]->Blocks.size();
    seen.reserve(expected);

    for (size_t l = first; l < last; ++l) {
        VimbleLayer* layer = m_Layers[l].get();
        if (!layer) continue;
        // One stable compaction pass: the same survivors, in the same order, as removing each
        // duplicate where it stands, without the quadratic cost of erasing one by one.
        auto& blocks = layer->Blocks;
        size_t kept = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Missing entries are dropped here too. With positions A, B, A, C the second A fails
            // to insert and is skipped, then C moves from slot 3 to slot 2, which destroys the
            // duplicate there.
            if (!blocks[i] || !seen.insert(PositionKey(*blocks[i])).second) continue;
            if (kept != i) blocks[kept] = std::move(blocks[i]);
            ++kept;
        }
        blocks.resize(kept);
    }
}

Bounds VimbleMap::GetMapBounds(float cellSize) const {
    const float half = cellSize * 0.5f;
    // Starting from the origin's cell gives an empty map a box of one cell. With cellSize 2 and
    // one block at (3, 0, 0), x runs from -1 to 7: centre 3, size 8.
    engine::Vector3 lo(-half), hi(half);
    for (const auto& layer : m_Layers) {
        if (!layer) continue;
        for (const auto& block : layer->Blocks) {
            if (!block) continue;
            const engine::Vector3 centre(static_cast<float>(block->X()) * cellSize,
                                         static_cast<float>(block->Y()) * cellSize,
                                         static_cast<float>(block->Z()) * cellSize);
            lo = glm::min(lo, centre - half);
            hi = glm::max(hi, centre + half);
        }
    }
    return Bounds((lo + hi) * 0.5f, hi - lo);
}

int32_t VimbleMap::GetBlockCount() const {
    // Summed in 64 bits and capped, so a huge total cannot wrap. Missing blocks count too, since
    // BlockCount is the list's length.
    int64_t total = 0;
    for (const auto& layer : m_Layers)
        if (layer) total += layer->BlockCount();
    return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

std::optional<BlockTemplateSnapshot> VimbleMap::GetBlockTemplates(const VimblePalette* palette) const {
    if (!palette) return std::nullopt;
    BlockTemplateSnapshot snapshot;
    snapshot.reserve(m_Layers.size());
    for (const auto& layer : m_Layers) {
        // A missing layer still gets an empty row, and a missing block a null entry, to keep
        // positions aligned with the map.
        auto& row = snapshot.emplace_back();
        if (!layer) continue;
        row.reserve(layer->Blocks.size());
        for (const auto& block : layer->Blocks)
            row.emplace_back(block ? (*palette)[block->Index()] : nullptr);
    }
    return snapshot;
}

void VimbleMap::SetBlockTemplateIndexs(const BlockTemplateSnapshot* snapshot, const VimblePalette* palette) {
    if (!snapshot || !palette) return;
    // emplace leaves an existing key alone, so a palette of A, B, A maps A to 0, not 2.
    std::unordered_map<const engine::SceneObject*, int32_t> firstIndex;
    const auto& entries = palette->Templates();
    for (size_t i = 0; i < entries.size(); ++i)
        if (const engine::SceneObject* t = entries[i].Get()) firstIndex.emplace(t, static_cast<int32_t>(i));

    const size_t layers = std::min(m_Layers.size(), snapshot->size());
    for (size_t i = 0; i < layers; ++i) {
        VimbleLayer* layer = m_Layers[i].get();
        if (!layer) continue;
        const auto& row = (*snapshot)[i];
        const size_t blocks = std::min(layer->Blocks.size(), row.size());
        for (size_t j = 0; j < blocks; ++j) {
            const engine::SceneObject* t = row[j].Get();
            VimbleBlock* block = layer->Blocks[j].get();
            if (!t || !block) continue;
            const auto it = firstIndex.find(t);
            block->SetIndex(it == firstIndex.end() ? -1 : it->second);
        }
    }
}

}  // namespace VimbleMapEditor::Core
