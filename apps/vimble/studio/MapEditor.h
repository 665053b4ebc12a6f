#pragma once
// The studio's editing operations on a renderer's map, each one undo step: paint a block or a region,
// erase one or a region, turn one a quarter, flood a connected region of one palette entry with
// another, lift a box of blocks out as a clip and put a clip down (paste, move, turn), add a layer,
// show or hide one. The map data and the scene objects change together through the renderer's
// operations.
//
// Where blocks are is read from the map data (a block index of the editor's own), so the tools work
// alike in either renderer mode and on hidden layers; undo and redo find each block by its place in
// its layer's list, checked against its cell (the cell decides when the two disagree). An operation
// that cannot apply does nothing and is not recorded. One that would add, remove or change more than
// MaxBlocks() blocks does nothing and says how many it would have touched, so that a box over a
// whole map answers at once instead of freezing the window.

#include <cstddef>
#include <string>
#include <vector>

#include "MapEdit.h"
#include "ToolShapes.h"
#include "blockmap/scene/index/BlockLocation.h"
#include "blockmap/scene/index/VimbleBlockIndex.h"

namespace engine {
class SceneObject;
}
namespace VimbleMapEditor::Core {
class VimbleRenderer;
class VimblePalette;
}  // namespace VimbleMapEditor::Core

namespace vimble::studio {

// What one use of a tool did.
struct EditResult {
    enum class Outcome { Done, Nothing, TooMany };
    Outcome outcome = Outcome::Nothing;
    // Done: the blocks added, removed or changed. TooMany: at least this many would have been.
    size_t blocks = 0;
    bool done() const { return outcome == Outcome::Done; }
};

class MapEditor {
  public:
    // bench_blockmap_studio: filling a box of this many blocks takes 15 ms on a 100,000-block map;
    // erasing, changing or moving that many (and taking it back) about a quarter of a second, most of
    // it in taking objects out of the middle of a long layer one by one.
    static constexpr size_t DEFAULT_MAX_BLOCKS = 10000;

    explicit MapEditor(VimbleMapEditor::Core::VimbleRenderer& renderer) : renderer_(renderer) {}

    size_t MaxBlocks() const { return maxBlocks_; }
    void SetMaxBlocks(size_t blocks) { maxBlocks_ = blocks; }

    // One block each.
    bool Paint(int layer, const Vector3Int& cell, int32_t paletteIndex, int rotZ);
    bool Erase(const VimbleMapEditor::Core::BlockLocation& at);
    bool Turn(const VimbleMapEditor::Core::BlockLocation& at);
    void AddLayer();
    bool SetLayerVisible(int layer, bool visible);

    // Paints the entry into every cell of the parts that is empty in `layer` and in every shown layer
    // (a cell in two parts takes the first part's rotation). Entries whose special block forbids
    // turning are painted unturned.
    EditResult PaintRegion(int layer, const std::vector<Mirror::Part>& parts, int32_t paletteIndex);
    // Removes every block of the shown layers that lies in the region.
    EditResult EraseRegion(const CellRegion& region);
    // The blocks of start's layer that hold start's entry and reach start face to face through such
    // blocks take `paletteIndex` instead; their data is dropped (a random block chooses again) and
    // they keep their turn unless the new entry forbids turning.
    EditResult Fill(const VimbleMapEditor::Core::BlockLocation& start, int32_t paletteIndex);
    // The blocks of the shown layers inside the box, placed from its low corner. TooMany (and an
    // empty clip) past MaxBlocks().
    EditResult Copy(const CellBox& box, Clip& clip);
    // Puts the clip down with its low corner at `at`: first the blocks of the shown layers inside
    // `lift` go (the clip's own box when moving or turning it), then those of the shown layers in the
    // cells the clip fills, then the clip's blocks are added, each to the layer it came from, or to
    // `fallbackLayer` when that layer is gone.
    EditResult Place(const Clip& clip, const Vector3Int& at, const CellBox* lift, int fallbackLayer);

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
    // What that label stands for, in a few words ("adaptive: takes the variant that fits its
    // neighbours"), or empty.
    static std::string PaletteLabelMeaning(const engine::SceneObject* templateRoot);

  private:
    using Step = std::vector<MapEdit>;
    class StepBuilder;
    class Spawner;

    bool EntryMayTurn(int32_t paletteIndex) const;
    // Records and applies a step made by a tool: Done, or Nothing when it is empty or did not apply.
    EditResult Commit(Step step);
    // Applies a step (forward: do or redo) or takes it back; the number of its edits that applied.
    size_t Run(const Step& step, bool forward);
    // The place of the record at `cell` in the layer: `hint` when it holds it, else a search.
    int Locate(int layer, int hint, const Vector3Int& cell) const;
    int FindInLayer(int layer, const Vector3Int& cell) const;
    VimbleMapEditor::Core::BlockLocation Lookup(const Vector3Int& cell, int layer, bool shownOnly);

    VimbleMapEditor::Core::VimbleRenderer& renderer_;
    VimbleMapEditor::Core::VimbleBlockIndex lookups_;
    std::vector<Step> undo_, redo_;
    uint64_t changes_ = 0;
    size_t maxBlocks_ = DEFAULT_MAX_BLOCKS;
};

}  // namespace vimble::studio
