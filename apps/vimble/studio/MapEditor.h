#pragma once
// The studio's editing operations on a renderer's map, each undoable: paint a block into an empty cell,
// erase one, turn one a quarter (unless its template forbids it), add a layer, show or hide one. The
// map data and the scene objects change together through the renderer's operations.
//
// Undo and redo find blocks by layer and cell in the map data, so they work in either renderer mode
// and on hidden layers. An operation that cannot apply does nothing and is not recorded.

#include <string>
#include <vector>

#include "MapEdit.h"
#include "blockmap/scene/BlockLocation.h"

namespace engine {
class SceneObject;
}
namespace VimbleMapEditor::Core {
class VimbleRenderer;
class VimblePalette;
}  // namespace VimbleMapEditor::Core

namespace vimble::studio {

class MapEditor {
  public:
    explicit MapEditor(VimbleMapEditor::Core::VimbleRenderer& renderer) : renderer_(renderer) {}

    bool Paint(int layer, const VimbleMapEditor::Core::Vector3Int& cell, int32_t paletteIndex, int rotZ);
    bool Erase(const VimbleMapEditor::Core::BlockLocation& at);
    bool Turn(const VimbleMapEditor::Core::BlockLocation& at);
    void AddLayer();
    bool SetLayerVisible(int layer, bool visible);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    bool Undo();
    bool Redo();
    // Forgets the history (a new map).
    void Clear();
    size_t UndoCount() const { return undo_.size(); }
    // Counts every change made (edits, undos, redos), so that a caller can tell whether the map changed
    // since it last looked.
    uint64_t Changes() const { return changes_; }

    // The template a palette index draws with: its entry, else the palette's fallback.
    static engine::SceneObject* TemplateOf(const VimbleMapEditor::Core::VimblePalette* palette,
                                           int32_t index);
    // False when a special block on the template forbids turning.
    static bool AllowsRotation(const engine::SceneObject* templateRoot);
    // The special-block label of the template's first special block, or empty.
    static std::string PaletteLabel(const engine::SceneObject* templateRoot);

  private:
    // Applies an edit (do and redo) or its reverse (undo); false when the map no longer fits it.
    bool Apply(const MapEdit& edit, bool forward);
    bool ApplyToMap(const MapEdit& edit, bool forward);
    int FindInLayer(int layer, const VimbleMapEditor::Core::Vector3Int& cell) const;

    VimbleMapEditor::Core::VimbleRenderer& renderer_;
    std::vector<MapEdit> undo_, redo_;
    uint64_t changes_ = 0;
};

}  // namespace vimble::studio
