/*
 * Turns editing requests on a block map into lists of MapEdit records, applies them to the map
 * data and the scene objects, and keeps them for undo and redo. A block tool first only reads the
 * map and gathers its wishes in a StepBuilder, whose Finish orders them; Commit then runs the step
 * and files it under undo, while layer edits go to Commit directly. Run is the one place that
 * applies steps, forward or in reverse, and it puts records back through a Spawner. Recorded list
 * places hold only while steps are replayed in strict stack order, so Locate checks each against
 * its cell before a removal or change.
 */
#include "MapEditor.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_set>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "blockmap/scene/special/LayerFixingBlock.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace vimble::studio {

using namespace VimbleMapEditor::Core;

namespace {

// Both ends are inclusive: x and z fit a signed 16-bit number, y an unsigned one. CellKey relies
// on this, since it keeps 16 bits per axis and x = 65536 would otherwise get the same key as x =
// 0.
bool InStoredRange(const Vector3Int& c) {
    return c.x >= -32768 && c.x <= 32767 && c.y >= 0 && c.y <= 65535 && c.z >= -32768 && c.z <= 32767;
}

// Packs four 16-bit fields, x lowest and layer highest. A negative x wraps instead of spilling
// into the y bits: x = -1 becomes 0xFFFF, still distinct from every other x in the stored range.
// The tools pass layer 0 where a set is about cells alone, whatever layer the blocks are on.
uint64_t CellKey(int layer, const Vector3Int& c) {
    return static_cast<uint64_t>(static_cast<uint16_t>(c.x)) |
           (static_cast<uint64_t>(static_cast<uint16_t>(c.y)) << 16) |
           (static_cast<uint64_t>(static_cast<uint16_t>(c.z)) << 32) |
           (static_cast<uint64_t>(static_cast<uint16_t>(layer)) << 48);
}

}  // namespace

// Collects what a tool changes and puts it in the order that keeps every recorded list place right
// and the work small: changes first (nothing moves), then removals from the back of each list
// forward (each place is still right when its turn comes, and undo puts them back front to back),
// then additions at the ends of the lists.
class MapEditor::StepBuilder {
  public:
    // Holds the map by reference and reads records again in Finish, so the map must stay unchanged
    // from the first call until Finish returns.
    explicit StepBuilder(const VimbleMap& map) : map_(map) {}

    // The first change asked for a record wins; later ones for the same place are dropped, even
    // when the first turned out to alter nothing. A place without a record is ignored.
    void Change(int layer, int blockIndex, const BlockState& after) {
        const VimbleBlock* b = Record(layer, blockIndex);
        if (!b || !changed_.insert(Place(layer, blockIndex)).second) return;
        MapEdit e;
        e.kind = MapEdit::Kind::Change;
        e.layer = layer;
        e.blockIndex = blockIndex;
        e.cell = b->Position();
        e.before = {b->Index(), b->RotZ(), b->Data()};
        e.after = after;
        if (e.after != e.before) changes_.push_back(std::move(e));
    }
    // The set makes a repeated removal of one record count once.
    void Remove(int layer, int blockIndex) {
        if (Record(layer, blockIndex)) removed_.insert(Place(layer, blockIndex));
    }
    void Add(int layer, const Vector3Int& cell, const BlockState& state) {
        MapEdit e;
        e.kind = MapEdit::Kind::Add;
        e.layer = layer;
        e.cell = cell;
        e.after = state;
        adds_.push_back(std::move(e));
    }
    // Changes that leave a record as it was are not in the sum, because Change never stores them.
    size_t Count() const { return changes_.size() + removed_.size() + adds_.size(); }
    bool Removes(int layer, int blockIndex) const { return removed_.count(Place(layer, blockIndex)) != 0; }

    // Example: in a layer of 5 blocks, removing places 1 and 3 and adding two gives Remove 3,
    // Remove 1, Add at 3, Add at 4. The collected changes are moved out, so a builder serves for
    // one step.
    Step Finish() {
        Step step = std::move(changes_);
        std::vector<uint64_t> removed(removed_.begin(), removed_.end());
        std::sort(removed.begin(), removed.end(), std::greater<>());  // layer, then place, from the back
        // Tracks how long each layer's list will be once the removals have run; the additions take
        // their places from it.
        std::vector<int> left(static_cast<size_t>(map_.LayerCount()), 0);
        for (int l = 0; l < map_.LayerCount(); ++l)
            left[static_cast<size_t>(l)] = map_[l] ? map_[l]->BlockCount() : 0;
        for (uint64_t place : removed) {
            const int layer = static_cast<int>(place >> 32), index = static_cast<int>(place & 0xFFFFFFFF);
            // Not null here: Remove let in only places that hold a record, and the map has not
            // changed since.
            const VimbleBlock* b = Record(layer, index);
            MapEdit e;
            e.kind = MapEdit::Kind::Remove;
            e.layer = layer;
            e.blockIndex = index;
            e.cell = b->Position();
            e.before = {b->Index(), b->RotZ(), b->Data()};
            step.push_back(std::move(e));
            --left[static_cast<size_t>(layer)];
        }
        for (MapEdit& e : adds_) {
            // Takes the current end of the list as the place and then moves the end on, so several
            // additions to one layer get consecutive places.
            e.blockIndex = left[static_cast<size_t>(e.layer)]++;
            step.push_back(std::move(e));
        }
        return step;
    }

  private:
    // The layer sits in the high half, so comparing the numbers compares layers first and places
    // second; Finish sorts by that. Layer 2, place 5 becomes 0x200000005.
    static uint64_t Place(int layer, int blockIndex) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(layer)) << 32) |
               static_cast<uint32_t>(blockIndex);
    }
    // Null for a missing layer, a place outside the list, or an entry that holds no block.
    const VimbleBlock* Record(int layer, int blockIndex) const {
        const VimbleLayer* l = map_[layer];
        if (!l || blockIndex < 0 || blockIndex >= l->BlockCount()) return nullptr;
        return l->Blocks[static_cast<size_t>(blockIndex)].get();
    }

    const VimbleMap& map_;
    Step changes_;
    std::unordered_set<uint64_t> removed_, changed_;
    std::vector<MapEdit> adds_;
};

// Makes the objects of records put back into the lists. In Release mode the records of a run of
// additions go in first and their objects after, all at once: special blocks that look at their
// neighbours when loaded then meet a map that no longer changes under them, so the renderer's block
// index is built again once per step instead of once per block. Release-mode special blocks leave the
// lists alone, which keeps the recorded places right; in Develop mode (layer fixing moves records,
// lookups probe the physics world) every record gets its object at once.
class MapEditor::Spawner {
  public:
    explicit Spawner(VimbleRenderer& renderer) : renderer_(renderer) {}
    // Objects still owed to queued records are made here at the latest, so no record is left
    // without its spawn call when a step ends.
    ~Spawner() { Flush(); }

    // Returns false, with nothing inserted, when the layer lacks either its records or its scene
    // transform.
    bool Insert(int layer, int at, const Vector3Int& cell, const BlockState& state) {
        VimbleMap* map = renderer_.Map();
        VimbleLayer* records = map ? (*map)[layer] : nullptr;
        if (!records || !renderer_.GetLayerTF(layer)) return false;
        // The list may be shorter than when the place was recorded; the record then goes to the
        // end instead of past it.
        at = std::clamp(at, 0, records->BlockCount());
        // A plain block at the end: the renderer's own addition, which keeps its index current.
        if (queue_.empty() && at == records->BlockCount() && state.data.empty())
            return renderer_.AddBlock(layer, state.index, cell, state.rot) != nullptr;
        // Reached by records that carry data, that go into the middle of the list, or that follow
        // such a record while the queue is still waiting.
        auto block = std::make_unique<VimbleBlock>();
        block->SetPosition(cell);
        block->SetIndex(state.index);
        block->SetRotZ(state.rot);
        block->SetData(state.data);
        // Taken before the move below. The list owns the block from then on, and the pointer stays
        // good when the list shifts, because only the owning pointers move.
        VimbleBlock* record = block.get();
        records->Blocks.insert(records->Blocks.begin() + at, std::move(block));
        // The place stays right until Flush: within a layer Run inserts in rising order, both when
        // redoing additions and when undoing removals, so later insertions land behind this one.
        queue_.push_back({layer, at, record});
        if (renderer_.Mode() != VimbleRendererMode::Release) Flush();
        return true;
    }
    void Flush() {
        for (const Queued& q : queue_)
            renderer_.RespawnEditColliderForBlock(
                renderer_.SpawnBlockTF(q.record, renderer_.GetLayerTF(q.layer), q.at, true));
        queue_.clear();
    }

  private:
    struct Queued {
        int layer, at;
        // Not owned. Whoever removes a record must call Flush first, or this could point to a
        // freed block.
        VimbleBlock* record;
    };
    VimbleRenderer& renderer_;
    std::vector<Queued> queue_;
};

// May return null, for instance without a palette; the helpers below accept that.
engine::SceneObject* MapEditor::TemplateOf(const VimblePalette* palette, int32_t index) {
    if (!palette) return nullptr;
    if (engine::SceneObject* entry = (*palette)[index]) return entry;
    return palette->Failback();
}

// One refusing special block anywhere on the template is enough. A missing template counts as free
// to turn.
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

// Describes the same first special block that PaletteLabel takes its label from, so label and
// meaning belong together.
std::string MapEditor::PaletteLabelMeaning(const engine::SceneObject* templateRoot) {
    if (!templateRoot) return {};
    const auto specials = templateRoot->FindAll<VBlock>();
    if (specials.empty()) return {};
    const VBlock* special = specials.front();
    if (dynamic_cast<const AdaptiveBlock*>(special))
        return "adaptive: takes the variant that fits its neighbours";
    if (const auto* random = dynamic_cast<const RandomBlock*>(special))
        return fmt::format("random: one of {} variants, chosen when placed", random->Templates().size());
    if (const auto* fixing = dynamic_cast<const LayerFixingBlock*>(special))
        return fmt::format("layer fixing: moves to the layer \"{}\" in Develop mode", fixing->TargetLayer());
    return "special block";
}

bool MapEditor::EntryMayTurn(int32_t paletteIndex) const {
    return AllowsRotation(TemplateOf(renderer_.Palette(), paletteIndex));
}

// PaintRegion passes layer -1 with shownOnly to ask about all shown layers at once; a layer number
// with shownOnly false also finds blocks on a hidden layer.
BlockLocation MapEditor::Lookup(const Vector3Int& cell, int layer, bool shownOnly) {
    const VimbleMap* map = renderer_.Map();
    if (!map) return {};
    return lookups_.Find(*map, cell, layer, shownOnly);
}

// Searches from the back, so when two records share a cell the later one is found. The cost grows
// with the layer's length, which is why Locate tries the recorded place first.
int MapEditor::FindInLayer(int layer, const Vector3Int& cell) const {
    const VimbleMap* map = renderer_.Map();
    const VimbleLayer* records = map ? (*map)[layer] : nullptr;
    if (!records) return -1;
    for (int i = records->BlockCount() - 1; i >= 0; --i)
        if (const auto& b = records->Blocks[static_cast<size_t>(i)]; b && b->Position() == cell) return i;
    return -1;
}

// Example: hint 7 is returned at once if record 7 lies at the cell; if the list has shifted and
// the block is now at 6, the search finds it there. -1 means the layer has no block at the cell.
int MapEditor::Locate(int layer, int hint, const Vector3Int& cell) const {
    const VimbleMap* map = renderer_.Map();
    const VimbleLayer* records = map ? (*map)[layer] : nullptr;
    if (!records) return -1;
    if (hint >= 0 && hint < records->BlockCount()) {
        const auto& b = records->Blocks[static_cast<size_t>(hint)];
        if (b && b->Position() == cell) return hint;
    }
    return FindInLayer(layer, cell);
}

// --- single blocks ------------------------------------------------------------------------------

bool MapEditor::Paint(int layer, const Vector3Int& cell, int32_t paletteIndex, int rotZ) {
    // A region of one cell, so the rules of PaintRegion hold: an occupied cell is left as it is
    // and the result is false.
    return PaintRegion(layer, {{CellRegion({cell, cell}), rotZ}}, paletteIndex).done();
}

bool MapEditor::Erase(const BlockLocation& at) {
    const VimbleMap* map = renderer_.Map();
    if (!at.found() || !map) return false;
    StepBuilder step(*map);
    step.Remove(at.layerIndex, at.blockIndex);
    return Commit(step.Finish()).done();
}

// Quarter turns run 0 to 3 and wrap: 3 becomes (3 + 1) % 4 = 0. The block's data is kept, unlike
// in Fill.
bool MapEditor::Turn(const BlockLocation& at) {
    const VimbleMap* map = renderer_.Map();
    if (!at.found() || !map || !EntryMayTurn(at.block->Index())) return false;
    StepBuilder step(*map);
    step.Change(at.layerIndex, at.blockIndex,
                {at.block->Index(), (at.block->RotZ() + 1) % 4, at.block->Data()});
    return Commit(step.Finish()).done();
}

void MapEditor::AddLayer() {
    if (!renderer_.Map()) return;
    MapEdit edit;
    edit.kind = MapEdit::Kind::AddLayer;
    // The index the new layer will get, as it goes at the end; undo checks it against the layer
    // count before removing anything.
    edit.layer = renderer_.Map()->LayerCount();
    Commit({edit});
}

bool MapEditor::SetLayerVisible(int layer, bool visible) {
    const VimbleMap* map = renderer_.Map();
    if (!map || !(*map)[layer] || !renderer_.GetLayerTF(layer)) return false;
    MapEdit edit;
    edit.kind = MapEdit::Kind::LayerVisibility;
    edit.layer = layer;
    edit.visibleBefore = renderer_.GetLayerVisible(layer);
    edit.visibleAfter = visible;
    // Asking for the state the layer already has must not leave an undo step that does nothing.
    if (edit.visibleBefore == visible) return false;
    return Commit({edit}).done();
}

// --- tools --------------------------------------------------------------------------------------

EditResult MapEditor::PaintRegion(int layer, const std::vector<Mirror::Part>& parts, int32_t paletteIndex) {
    const VimbleMap* map = renderer_.Map();
    if (!map || !(*map)[layer] || !renderer_.GetLayerTF(layer)) return {};
    const bool mayTurn = EntryMayTurn(paletteIndex);
    StepBuilder step(*map);
    std::unordered_set<uint64_t> chosen;
    size_t wanted = 0;
    for (const Mirror::Part& part : parts) {
        // The remainder of a negative number is negative in C++, so 4 is added before the second
        // one: -1 gives -1, then 3.
        const int rot = mayTurn ? ((part.rot % 4) + 4) % 4 : 0;
        // Stops at the first cell past the bound: a box over a whole map costs no more than that.
        const bool whole = part.region.ForEachCell([&](const Vector3Int& c) {
            // In this callback true means go on to the next cell, also for cells that are skipped,
            // and false ends the walk.
            if (!InStoredRange(c) || chosen.count(CellKey(0, c))) return true;
            // The first lookup is needed besides the second because the target layer itself may be
            // hidden, and its blocks would not show up among the shown ones.
            if (Lookup(c, layer, false).found() || Lookup(c, -1, true).found()) return true;
            chosen.insert(CellKey(0, c));
            // With a bound of 10000 the 10001st paintable cell stops the walk, and 10001 is
            // reported as the least number wanted. Nothing needs undoing, since the builder has
            // only collected.
            if (++wanted > maxBlocks_) return false;
            step.Add(layer, c, {paletteIndex, rot, {}});
            return true;
        });
        if (!whole) return {EditResult::Outcome::TooMany, wanted};
    }
    return Commit(step.Finish());
}

EditResult MapEditor::EraseRegion(const CellRegion& region) {
    const VimbleMap* map = renderer_.Map();
    if (!map || region.empty()) return {};
    StepBuilder step(*map);
    for (int l = 0; l < map->LayerCount(); ++l) {
        const VimbleLayer* layer = (*map)[l];
        // Hidden layers keep their blocks, so nothing disappears that the user cannot see.
        if (!layer || !layer->Visible) continue;
        for (int j = 0; j < layer->BlockCount(); ++j) {
            const auto& b = layer->Blocks[static_cast<size_t>(j)];
            if (b && region.Contains(b->Position())) step.Remove(l, j);
        }
    }
    // Unlike in PaintRegion the collecting ran to its end, so the number reported is the full
    // count.
    if (step.Count() > maxBlocks_) return {EditResult::Outcome::TooMany, step.Count()};
    return Commit(step.Finish());
}

EditResult MapEditor::Fill(const BlockLocation& start, int32_t paletteIndex) {
    const VimbleMap* map = renderer_.Map();
    // Filling with the entry the block already has is refused here; otherwise blocks would lose
    // their data and turn for no change of entry.
    if (!map || !start.found() || start.block->Index() == paletteIndex) return {};
    const int layer = start.layerIndex;
    const int32_t from = start.block->Index();
    const bool mayTurn = EntryMayTurn(paletteIndex);
    StepBuilder step(*map);
    // Cells are marked when first met, before they are looked up, so each is looked up at most
    // once and the flood ends even where blocks form loops.
    std::unordered_set<uint64_t> seen{CellKey(0, start.block->Position())};
    std::deque<BlockLocation> open{start};
    static constexpr Vector3Int kFaces[] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                            {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    size_t found = 0;
    while (!open.empty()) {
        // The block pointers in the queue stay usable because the map is not touched before
        // Commit.
        const BlockLocation at = open.front();
        open.pop_front();
        // Counts blocks reached rather than changes stored, and stops at the first one past the
        // bound.
        if (++found > maxBlocks_) return {EditResult::Outcome::TooMany, found};
        step.Change(layer, at.blockIndex, {paletteIndex, mayTurn ? at.block->RotZ() : 0, {}});
        for (const Vector3Int& face : kFaces) {
            const Vector3Int next = at.block->Position() + face;
            if (!InStoredRange(next) || !seen.insert(CellKey(0, next)).second) continue;
            const BlockLocation there = Lookup(next, layer, false);
            if (there.found() && there.block->Index() == from) open.push_back(there);
        }
    }
    return Commit(step.Finish());
}

EditResult MapEditor::Copy(const CellBox& box, Clip& clip) {
    // Emptied first, so each early return leaves the caller with an empty clip; the blocks gather
    // in a local one that is handed over only on success.
    clip = {};
    const VimbleMap* map = renderer_.Map();
    if (!map) return {};
    Clip lifted;
    lifted.size = box.size();
    for (int l = 0; l < map->LayerCount(); ++l) {
        const VimbleLayer* layer = (*map)[l];
        if (!layer || !layer->Visible) continue;
        for (const auto& b : layer->Blocks) {
            if (!b || !box.Contains(b->Position())) continue;
            if (lifted.blocks.size() >= maxBlocks_)
                return {EditResult::Outcome::TooMany, lifted.blocks.size() + 1};
            // Offsets count from the low corner: with box.lo at (4, 0, 4), a block at (6, 1, 4) is
            // stored as (2, 1, 0), and Place adds its target corner back.
            lifted.blocks.push_back({l, b->Position() - box.lo, b->Index(), b->RotZ(), b->Data()});
        }
    }
    if (lifted.blocks.empty()) return {};
    const size_t count = lifted.blocks.size();
    clip = std::move(lifted);
    return {EditResult::Outcome::Done, count};
}

EditResult MapEditor::Place(const Clip& clip, const Vector3Int& at, const CellBox* lift, int fallbackLayer) {
    const VimbleMap* map = renderer_.Map();
    if (!map || clip.empty()) return {};
    StepBuilder step(*map);
    // The target cells are gathered first, so the pass over the map needs one set lookup per block
    // instead of a search through the clip.
    std::unordered_set<uint64_t> filled;
    for (const ClipBlock& b : clip.blocks) {
        if (!InStoredRange(at + b.offset)) continue;
        filled.insert(CellKey(0, at + b.offset));
    }
    for (int l = 0; l < map->LayerCount(); ++l) {
        const VimbleLayer* layer = (*map)[l];
        if (!layer || !layer->Visible) continue;
        for (int j = 0; j < layer->BlockCount(); ++j) {
            const auto& b = layer->Blocks[static_cast<size_t>(j)];
            // One test covers both reasons to go, and the removals are a set, so a block in the
            // lifted box that is also overwritten counts once.
            if (b && ((lift && lift->Contains(b->Position())) || filled.count(CellKey(0, b->Position()))))
                step.Remove(l, j);
        }
        if (step.Count() > maxBlocks_) return {EditResult::Outcome::TooMany, step.Count()};
    }
    for (const ClipBlock& b : clip.blocks) {
        const Vector3Int cell = at + b.offset;
        if (!InStoredRange(cell)) continue;
        // A layer is usable only with both its records and its scene transform. If the fallback
        // layer fails the same test, the block is left out.
        const int layer = (*map)[b.layer] && renderer_.GetLayerTF(b.layer) ? b.layer : fallbackLayer;
        if (!(*map)[layer] || !renderer_.GetLayerTF(layer)) continue;
        step.Add(layer, cell, {b.index, b.rot, b.data});
    }
    // Removals and additions both count: moving 3 blocks to empty cells outside their old box
    // makes 6.
    if (step.Count() > maxBlocks_) return {EditResult::Outcome::TooMany, step.Count()};
    return Commit(step.Finish());
}

// --- history ------------------------------------------------------------------------------------

EditResult MapEditor::Commit(Step step) {
    if (step.empty()) return {};
    // Layer edits are not counted as blocks, so adding a layer reports Done with 0.
    size_t blocks = 0;
    for (const MapEdit& e : step)
        if (e.kind == MapEdit::Kind::Add || e.kind == MapEdit::Kind::Remove ||
            e.kind == MapEdit::Kind::Change)
            ++blocks;
    // The step runs before it is recorded; one of which nothing applied leaves both histories
    // untouched.
    if (Run(step, true) == 0) return {};
    undo_.push_back(std::move(step));
    // Undone steps were recorded against the map as it was before this edit, so they can no longer
    // be replayed on it.
    redo_.clear();
    return {EditResult::Outcome::Done, blocks};
}

// A step that applies only in part (the map was changed behind the editor's back, by layer fixing
// for instance) still moves to the other list, so that what did apply can be taken back.
bool MapEditor::Undo() {
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    const size_t applied = Run(step, false);
    // The step has already been popped, so one that applies nowhere is dropped from the history
    // rather than blocking the steps beneath it.
    if (applied == 0) return false;
    // Compared before the move below, which empties the step. False from this method can therefore
    // also mean a partial undo that did move to the redo list.
    const bool whole = applied == step.size();
    redo_.push_back(std::move(step));
    return whole;
}

bool MapEditor::Redo() {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    const size_t applied = Run(step, true);
    if (applied == 0) return false;
    const bool whole = applied == step.size();
    undo_.push_back(std::move(step));
    return whole;
}

// The change counter keeps its value, so a caller comparing Changes() is not set back.
void MapEditor::Clear() {
    undo_.clear();
    redo_.clear();
}

size_t MapEditor::Run(const Step& step, bool forward) {
    VimbleMap* map = renderer_.Map();
    if (!map) return 0;
    size_t applied = 0;
    {
        // Lives in an inner block so that its destructor makes the last queued objects before the
        // counter below goes up and Run returns.
        Spawner spawner(renderer_);
        auto remove = [&](const MapEdit& e) {
            // Queued records hold a place and a raw pointer; a removal could shift the one and
            // free the other, so their objects are made first.
            spawner.Flush();
            const int at = Locate(e.layer, e.blockIndex, e.cell);
            if (at < 0) return false;
            renderer_.RemoveBlock(e.layer, at);
            return true;
        };
        auto change = [&](const MapEdit& e, const BlockState& to) {
            spawner.Flush();
            const int at = Locate(e.layer, e.blockIndex, e.cell);
            if (at < 0) return false;
            // Locate returned a valid place, which implies that the layer and the record exist.
            VimbleBlock* block = (*map)[e.layer]->Blocks[static_cast<size_t>(at)].get();
            // The record is overwritten in place, so list places do not move; the object is then
            // made anew from the new values.
            block->SetIndex(to.index);
            block->SetRotZ(to.rot);
            block->SetData(to.data);
            renderer_.RespawnBlock(e.layer, at, block);
            return true;
        };
        auto apply = [&](const MapEdit& e) {
            switch (e.kind) {
                case MapEdit::Kind::Add:
                    return forward ? spawner.Insert(e.layer, e.blockIndex, e.cell, e.after) : remove(e);
                case MapEdit::Kind::Remove:
                    // Undoing a removal restores the saved state, data included, at the place the
                    // record was taken from.
                    return forward ? remove(e) : spawner.Insert(e.layer, e.blockIndex, e.cell, e.before);
                case MapEdit::Kind::Change:
                    return change(e, forward ? e.after : e.before);
                case MapEdit::Kind::AddLayer:
                    spawner.Flush();
                    if (forward) {
                        renderer_.AddLayer();
                        return true;
                    }
                    // Only the last layer may be taken back. If layers were added since, removing
                    // this one would shift the numbers that other steps refer to.
                    if (map->LayerCount() != e.layer + 1) return false;
                    if (engine::Transform* layerTF = renderer_.GetLayerTF(e.layer))
                        layerTF->object().scene().DestroyImmediate(&layerTF->object());
                    map->RemoveLayer(e.layer);
                    return true;
                case MapEdit::Kind::LayerVisibility:
                    spawner.Flush();
                    renderer_.SetLayerVisible(e.layer, forward ? e.visibleAfter : e.visibleBefore);
                    return true;
            }
            return false;
        };
        if (forward) {
            for (const MapEdit& e : step)
                applied += apply(e) ? 1 : 0;
        } else {
            // Reverse order makes each recorded place right again: after Remove 3, Remove 1, undo
            // puts 1 back first, which moves the rest along so that 3 is once more the proper
            // place.
            for (auto it = step.rbegin(); it != step.rend(); ++it)
                applied += apply(*it) ? 1 : 0;
        }
    }
    // Goes up once per run, however many edits applied, and stays put when none did.
    if (applied > 0) ++changes_;
    return applied;
}

}  // namespace vimble::studio
