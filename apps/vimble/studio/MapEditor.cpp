/*
 * Each operation checks its target, fills a MapEdit with the state before and after, and hands it
 * to Apply; an edit that applied goes on the undo stack and empties the redo stack. Undo and Redo
 * replay those records through ApplyToMap, backwards or forwards, and move them from one stack to
 * the other. A record names its block by layer and cell rather than by pointer, because block
 * records and scene objects are removed and made anew between replays. The records fit the map
 * when they are replayed in stack order.
 */
#include "MapEditor.h"

#include <algorithm>
#include <memory>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/VBlock.h"
#include "blockmap/scene/VimbleRenderer.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace vimble::studio {

using namespace VimbleMapEditor::Core;

engine::SceneObject* MapEditor::TemplateOf(const VimblePalette* palette, int32_t index) {
    if (!palette) return nullptr;
    if (engine::SceneObject* entry = (*palette)[index]) return entry;
    return palette->Failback();
}

// One special block that refuses is enough to forbid turning; a missing template forbids nothing.
bool MapEditor::AllowsRotation(const engine::SceneObject* templateRoot) {
    if (!templateRoot) return true;
    for (const VBlock* special : templateRoot->FindAll<VBlock>())
        if (!special->AllowRotate()) return false;
    return true;
}

std::string MapEditor::PaletteLabel(const engine::SceneObject* templateRoot) {
    if (!templateRoot) return {};
    const auto specials = templateRoot->FindAll<VBlock>();
    return specials.empty() ? std::string() : specials.front()->GetPaletteLabel();
}

int MapEditor::FindInLayer(int layer, const Vector3Int& cell) const {
    const VimbleMap* map = renderer_.Map();
    const VimbleLayer* records = map ? (*map)[layer] : nullptr;
    if (!records) return -1;
    // Searches from the end, so of two records in one cell the later one is found. Empty slots are
    // skipped, and a layer without blocks starts at -1 and falls through.
    for (int i = records->BlockCount() - 1; i >= 0; --i)
        if (const auto& b = records->Blocks[static_cast<size_t>(i)]; b && b->Position() == cell) return i;
    return -1;
}

bool MapEditor::Paint(int layer, const Vector3Int& cell, int32_t paletteIndex, int rotZ) {
    VimbleMap* map = renderer_.Map();
    if (!map || !(*map)[layer] || !renderer_.GetLayerTF(layer) || cell.y < 0 || cell.y > 65535) return false;
    // The cell must be free both in this layer's records and in the renderer's lookup. One record
    // for a cell in a layer is also what lets undo find the right block by cell alone.
    if (FindInLayer(layer, cell) >= 0 || renderer_.GetBlockIndex(cell, -1, true).found()) return false;
    // An entry that may not turn is still painted, but unturned.
    if (!AllowsRotation(TemplateOf(renderer_.Palette(), paletteIndex))) rotZ = 0;
    MapEdit edit;
    edit.kind = MapEdit::Kind::Paint;
    edit.layer = layer;
    edit.cell = cell;
    edit.paletteIndex = paletteIndex;
    // Out-of-range turns are clamped, not wrapped: 5 becomes 3.
    edit.rotAfter = std::clamp(rotZ, 0, 3);
    if (!Apply(edit, true)) return false;
    undo_.push_back(edit);
    redo_.clear();
    return true;
}

// Everything undo needs is copied out of the record before Apply, which removes that record from
// the map.
bool MapEditor::Erase(const BlockLocation& at) {
    if (!at.found()) return false;
    MapEdit edit;
    edit.kind = MapEdit::Kind::Erase;
    edit.layer = at.layerIndex;
    edit.blockIndex = at.blockIndex;
    edit.cell = at.block->Position();
    edit.paletteIndex = at.block->Index();
    edit.rotBefore = at.block->RotZ();
    edit.data = at.block->Data();
    if (!Apply(edit, true)) return false;
    undo_.push_back(edit);
    redo_.clear();
    return true;
}

bool MapEditor::Turn(const BlockLocation& at) {
    if (!at.found() || !AllowsRotation(TemplateOf(renderer_.Palette(), at.block->Index()))) return false;
    MapEdit edit;
    edit.kind = MapEdit::Kind::Turn;
    edit.layer = at.layerIndex;
    edit.cell = at.block->Position();
    edit.rotBefore = at.block->RotZ();
    // Quarter turns wrap, so 3 goes back to 0.
    edit.rotAfter = (edit.rotBefore + 1) % 4;
    if (!Apply(edit, true)) return false;
    undo_.push_back(edit);
    redo_.clear();
    return true;
}

void MapEditor::AddLayer() {
    if (!renderer_.Map()) return;
    MapEdit edit;
    edit.kind = MapEdit::Kind::AddLayer;
    // The index the new layer will get: with three layers it is 3, and undo then expects a count
    // of 4.
    edit.layer = renderer_.Map()->LayerCount();
    if (!Apply(edit, true)) return;
    undo_.push_back(edit);
    redo_.clear();
}

bool MapEditor::SetLayerVisible(int layer, bool visible) {
    const VimbleMap* map = renderer_.Map();
    if (!map || !(*map)[layer] || !renderer_.GetLayerTF(layer)) return false;
    MapEdit edit;
    edit.kind = MapEdit::Kind::LayerVisibility;
    edit.layer = layer;
    edit.visibleBefore = renderer_.GetLayerVisible(layer);
    edit.visibleAfter = visible;
    // Setting the state a layer already has is not an edit, so the history gets no step without
    // effect.
    if (edit.visibleBefore == visible || !Apply(edit, true)) return false;
    undo_.push_back(edit);
    redo_.clear();
    return true;
}

bool MapEditor::Undo() {
    if (undo_.empty()) return false;
    MapEdit edit = undo_.back();
    undo_.pop_back();
    // An edit that no longer fits has already left its stack and is dropped, so the next call
    // tries the one before it.
    if (!Apply(edit, false)) return false;
    redo_.push_back(edit);
    return true;
}

bool MapEditor::Redo() {
    if (redo_.empty()) return false;
    MapEdit edit = redo_.back();
    redo_.pop_back();
    if (!Apply(edit, true)) return false;
    undo_.push_back(edit);
    return true;
}

// The change counter runs on, so a count that a caller remembered earlier never comes round again.
void MapEditor::Clear() {
    undo_.clear();
    redo_.clear();
}

bool MapEditor::Apply(const MapEdit& edit, bool forward) {
    const bool applied = ApplyToMap(edit, forward);
    if (applied) ++changes_;
    return applied;
}

bool MapEditor::ApplyToMap(const MapEdit& edit, bool forward) {
    VimbleMap* map = renderer_.Map();
    if (!map) return false;
    // The index is looked up afresh, since other edits in the layer may have shifted it after the
    // edit was recorded.
    auto remove = [&] {
        const int at = FindInLayer(edit.layer, edit.cell);
        if (at < 0) return false;
        renderer_.RemoveBlock(edit.layer, at);
        return true;
    };
    auto turn = [&](int rot) {
        const int at = FindInLayer(edit.layer, edit.cell);
        if (at < 0) return false;
        VimbleBlock* block = (*map)[edit.layer]->Blocks[static_cast<size_t>(at)].get();
        // The record is turned first, then the scene object is spawned again from it.
        block->SetRotZ(rot);
        renderer_.RespawnBlock(edit.layer, at, block);
        return true;
    };
    switch (edit.kind) {
        case MapEdit::Kind::Paint:
            if (!forward) return remove();
            return renderer_.AddBlock(edit.layer, edit.paletteIndex, edit.cell, edit.rotAfter) != nullptr;
        case MapEdit::Kind::Erase: {
            if (forward) return remove();
            // Back where it stood, with its data, so the list order and a remembered choice return.
            VimbleLayer* layer = (*map)[edit.layer];
            engine::Transform* layerTF = renderer_.GetLayerTF(edit.layer);
            if (!layer || !layerTF) return false;
            auto block = std::make_unique<VimbleBlock>();
            block->SetPosition(edit.cell);
            block->SetIndex(edit.paletteIndex);
            block->SetRotZ(edit.rotBefore);
            block->SetData(edit.data);
            // The old index may lie past the end by now: 5 in a layer of three blocks becomes 3,
            // which appends.
            const int at = std::clamp(edit.blockIndex, 0, layer->BlockCount());
            // Taken before the move empties `block`; the record itself stays at the same address
            // inside the list.
            VimbleBlock* record = block.get();
            layer->Blocks.insert(layer->Blocks.begin() + at, std::move(block));
            renderer_.RespawnEditColliderForBlock(renderer_.SpawnBlockTF(record, layerTF, at, true));
            return true;
        }
        case MapEdit::Kind::Turn:
            return turn(forward ? edit.rotAfter : edit.rotBefore);
        case MapEdit::Kind::AddLayer:
            if (forward) {
                renderer_.AddLayer();
                return true;
            }
            // Only the last layer can be taken away, because removing one in the middle would
            // shift the indices that other edits hold.
            if (map->LayerCount() != edit.layer + 1) return false;
            if (engine::Transform* layerTF = renderer_.GetLayerTF(edit.layer))
                layerTF->object().scene().DestroyImmediate(&layerTF->object());
            map->RemoveLayer(edit.layer);
            return true;
        case MapEdit::Kind::LayerVisibility:
            renderer_.SetLayerVisible(edit.layer, forward ? edit.visibleAfter : edit.visibleBefore);
            return true;
    }
    return false;
}

}  // namespace vimble::studio
