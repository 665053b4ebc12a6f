/*
 * Moves a freshly loaded block, in Develop mode, into the first layer whose name matches the
 * configured pattern. OnBlockLoaded finds that layer through Matches, then moves the record
 * between the map's lists and the object between the layer objects. Both moves belong together,
 * because the renderer pairs records and objects by their place. Whether or not a move happens,
 * the component destroys itself at the end.
 */
#include "blockmap/scene/special/LayerFixingBlock.h"

#include <fmt/format.h>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace VimbleMapEditor::Core {

void LayerFixingBlock::Reflect(engine::TypeBuilder& b) {
    b.Field("m_TargetLayer", &LayerFixingBlock::m_TargetLayer)
        .Field("m_Compare", &LayerFixingBlock::m_Compare)
        .Field("m_LogMessage", &LayerFixingBlock::m_LogMessage);
}

void LayerFixingBlock::SaveMap(VimbleMap*) {}

bool LayerFixingBlock::Matches(const std::string& layerName) const {
    const std::string_view name(layerName), pattern(m_TargetLayer);
    // An empty pattern equals only an empty name, but the other three tests accept every name with
    // it.
    switch (m_Compare) {
        case CompareMode::EqualToTarget:
            return name == pattern;
        case CompareMode::StartWithTarget:
            return name.starts_with(pattern);
        case CompareMode::EndWithTarget:
            return name.ends_with(pattern);
        case CompareMode::ContainsTarget:
            return name.find(pattern) != std::string_view::npos;
    }
    return false;
}

void LayerFixingBlock::OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) {
    engine::Scene& scene = this->scene();
    VimbleMap* map = renderer ? renderer->Map() : nullptr;
    if (block && map && renderer->Mode() == VimbleRendererMode::Develop) {
        int target = -1;
        // The loop stops at the first match, so layer order decides between several matching
        // names; null layers are skipped.
        for (int l = 0; l < map->LayerCount() && target < 0; ++l)
            if (const VimbleLayer* layer = (*map)[l]; layer && Matches(layer->LayerName)) target = l;
        engine::Transform& self = transform();
        engine::Transform* targetTF = target >= 0 ? renderer->GetLayerTF(target) : nullptr;
        const int current = self.parent() ? self.parent()->siblingIndex() : -1;
        // A block already in the target layer stays put, as does one whose parent's place names no
        // layer of the map.
        if (targetTF && target != current && current >= 0 && current < map->LayerCount()) {
            VimbleLayer* from = (*map)[current];
            const int b = self.siblingIndex();
            // The record at the object's place must be this very block, or the move would take
            // another block's record.
            if (from && b < from->BlockCount() && from->Blocks[static_cast<size_t>(b)].get() == block) {
                // Taking ownership out first keeps the block alive through the erase, and its
                // address stays the same, so pointers to it remain valid.
                std::unique_ptr<VimbleBlock> record = std::move(from->Blocks[static_cast<size_t>(b)]);
                // Later records move down one place, as the sibling objects do once this object
                // leaves: with b = 2, record 3 becomes record 2.
                from->Blocks.erase(from->Blocks.begin() + b);
                (*map)[target]->Blocks.push_back(std::move(record));
                // The local placement is the block's grid cell, the same in every layer object.
                self.SetParent(targetTF, false);
                // The record was appended to the target's list, so its object goes last among the
                // children as well.
                self.MoveToLastSibling();
                if (m_LogMessage)
                    engine::Log::Info(
                        fmt::format("[Vimble Map Editor] Fixing layer from {0} to {1}.", current, target));
            }
        }
    }
    scene.DestroyImmediate(this);  // the last use of this component
}

}  // namespace VimbleMapEditor::Core
