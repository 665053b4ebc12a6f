// The studio's tools: what a press, a drag and a release of the left button do, the selection's
// actions, and the translucent boxes that show beforehand what a tool will touch.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Studio.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapFile.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/ShapeRenderer.h"

namespace vimble::studio {

using namespace VimbleMapEditor::Core;
using engine::Input;
using engine::InputKey;

namespace {

// More boxes than this are not shown (a long mirrored line); the edit itself is not limited by it.
constexpr size_t kMaxPreviewBoxes = 512;

// The fourth number is the opacity. The selection and the mirror planes, which can cover much of
// the map, are the faintest (0.22 and 0.16), so that the blocks behind them stay readable.
const engine::Color kPaintColour{0.3f, 0.8f, 1.0f, 0.45f}, kEraseColour{1.0f, 0.25f, 0.2f, 0.45f},
    kTurnColour{1.0f, 0.85f, 0.2f, 0.35f}, kPickColour{1.0f, 1.0f, 1.0f, 0.3f},
    kFillColour{0.45f, 1.0f, 0.45f, 0.35f}, kSelectionColour{1.0f, 0.9f, 0.3f, 0.22f},
    kPlaceColour{0.4f, 1.0f, 0.55f, 0.3f}, kMirrorColour{0.75f, 0.4f, 1.0f, 0.16f};

bool ShiftHeld() {
    return Input::KeyHeld(InputKey::LeftShift) || Input::KeyHeld(InputKey::RightShift);
}

}  // namespace

// Gives nothing while the renderer, the map or a main camera is missing; callers treat that like a
// pointer that meets nothing, so none of them checks for the three itself.
std::optional<GridHit> Studio::PickAt(const engine::Vector2& screenPoint) const {
    const engine::render::Camera* camera = engine::render::Camera::main();
    if (!renderer_ || !map_ || !camera) return std::nullopt;
    return GridPicker::Pick(*renderer_, *camera, screenPoint);
}

// A hit names two cells: the one that was struck and the one in front of the struck face. Tools
// that act on what is there take the first, tools that add take the second. Clicking the top of a
// block at height 2 gives Erase height 2 and Paint height 3; on the ground it is -1 and 0. Box and
// Line change sides with shapeErases.
Vector3Int Studio::ToolCell(const GridHit& hit) const {
    const bool takes = tool == Tool::Erase || tool == Tool::Select || tool == Tool::Pick ||
                       tool == Tool::Turn || tool == Tool::Fill ||
                       ((tool == Tool::Box || tool == Tool::Line) && shapeErases);
    return takes ? hit.cell : hit.before;
}

// The square is laid out from the face that was hit, so both cells of the hit go into FaceAxis,
// whichever of them the tool then works on.
CellRegion Studio::BrushRegion(const GridHit& hit) const {
    return CellRegion(
        ToolShapes::BrushSquare(ToolCell(hit), ToolShapes::FaceAxis(hit.cell, hit.before), brushSize));
}

// Both ends go through ToolCell, so a box drawn over block tops lies on them when painting and
// takes the blocks themselves when erasing. Without a drag start both ends are the same cell and
// the region is that one cell.
CellRegion Studio::DragRegion(const GridHit& end) const {
    const Vector3Int a = ToolCell(dragStart_ ? *dragStart_ : end), b = ToolCell(end);
    if (tool == Tool::Line) return CellRegion::OfCells(ToolShapes::Line(a, b));
    return CellRegion(CellBox::Between(a, b));
}

// Uses the struck cells directly, as selecting is about blocks that exist. Shift at the press
// keeps the heights of the two corners; otherwise the box is stretched to whole columns.
CellBox Studio::SelectionBox(const GridHit& end) const {
    CellBox box = CellBox::Between(dragStart_ ? dragStart_->cell : end.cell, end.cell);
    // Cells are centred on whole numbers, so a block at height 3 reaches up to 3.5; taking off 0.5
    // and rounding gives 3 again. The larger of that and the dragged height is kept, so the box
    // does not shrink below a corner.
    if (!dragShift_ && map_) {
        // Whole columns, from the ground up to the map's top.
        const auto bounds = map_->GetMapBounds(1.0f);
        box.lo.y = 0;
        box.hi.y = std::max(box.hi.y, static_cast<int>(std::lround(bounds.max().y - 0.5f)));
    }
    return box;
}

// The word in done is used only for a successful edit, as in "Paint: 1 block painted."; the other
// two outcomes have fixed sentences. For TooMany the count is a lower bound, hence "or more".
void Studio::Report(const char* what, const EditResult& result, const char* done) {
    switch (result.outcome) {
        case EditResult::Outcome::Done:
            status_ =
                fmt::format("{}: {} block{} {}.", what, result.blocks, result.blocks == 1 ? "" : "s", done);
            break;
        case EditResult::Outcome::TooMany:
            status_ = fmt::format(
                "{}: that would touch {} blocks or more, past the {} one edit may: nothing changed.", what,
                result.blocks, editor_->MaxBlocks());
            break;
        case EditResult::Outcome::Nothing:
            status_ = fmt::format("{}: nothing to change there.", what);
            break;
    }
}

// The one way by which Paint, Erase, Box and Line reach the editor, so mirroring applies to all
// four alike. Painting hands over the parts separately, because a mirrored part can need its own
// rotation. Erasing has no use for rotations and merges the boxes into one region. Either way the
// editor is called once for the whole edit, and its block limit covers the mirrored parts too.
void Studio::PaintOrErase(const CellRegion& region, bool erase, const char* what) {
    const std::vector<Mirror::Part> parts = mirror.Parts(region, paintRotation);
    if (erase) {
        CellRegion all;
        for (const Mirror::Part& part : parts)
            for (const CellBox& b : part.region.boxes())
                all.Add(b);
        Report(what, editor_->EraseRegion(all), "erased");
    } else {
        Report(what, editor_->PaintRegion(currentLayer, parts, selectedEntry), "painted");
    }
}

// A waiting paste or move takes the click before any tool sees it. Pick, Paint, Erase, Turn and
// Fill act right here; Box, Line and Select only remember where the drag began and leave the work
// to Release.
void Studio::Press(const engine::Vector2& screenPoint, bool shift) {
    if (!editor_) return;
    const std::optional<GridHit> hit = PickAt(screenPoint);
    if (!hit) return;
    if (placing_ != Placing::None) {
        Place(*hit);
        return;
    }
    switch (tool) {
        case Tool::Pick:
            // A click on the ground finds no block and leaves the chosen entry as it was.
            if (hit->block.found()) {
                selectedEntry = hit->block.block->Index();
                status_ = fmt::format("Picked {}.", EntryName(selectedEntry));
            }
            break;
        case Tool::Paint:
            PaintOrErase(BrushRegion(*hit), false, "Paint");
            break;
        case Tool::Erase:
            // A square of one on the ground has nothing to erase; a larger one may reach blocks.
            if (hit->block.found() || brushSize > 1) PaintOrErase(BrushRegion(*hit), true, "Erase");
            break;
        case Tool::Turn:
            if (!hit->block.found()) break;
            if (editor_->Turn(hit->block)) {
                // A turn changes the record in place (its object is made anew).
                status_ = fmt::format("Turned {} to {}.", EntryName(hit->block.block->Index()),
                                      hit->block.block->RotZ() * 90);
            } else {
                status_ = fmt::format("{} cannot be turned.", EntryName(hit->block.block->Index()));
            }
            break;
        case Tool::Fill:
            if (hit->block.found()) Report("Fill", editor_->Fill(hit->block, selectedEntry), "filled");
            break;
        case Tool::Box:
        case Tool::Line:
        case Tool::Select:
            // The shift state is stored with the start, so letting go of the key during the drag
            // does not change the shape of the selection.
            dragStart_ = hit;
            dragShift_ = shift;
            break;
    }
}

// Does nothing without a drag start, so the release that follows a click of Paint or a paste is
// harmless. The drag ends here whatever the edit's outcome.
void Studio::Release(const engine::Vector2& screenPoint) {
    if (!dragStart_ || !editor_) return;
    std::optional<GridHit> end = PickAt(screenPoint);
    // A release that meets nothing, such as one over the sky, uses the cell hovered at the end of
    // the last frame, which is what the preview showed. Failing that, the drag counts as ending
    // where it began.
    if (!end) end = hover_ ? hover_ : dragStart_;
    switch (tool) {
        case Tool::Box:
            PaintOrErase(DragRegion(*end), shapeErases, "Box");
            break;
        case Tool::Line:
            PaintOrErase(DragRegion(*end), shapeErases, "Line");
            break;
        case Tool::Select: {
            selection_ = SelectionBox(*end);
            const Vector3Int s = selection_->size();
            status_ = fmt::format(
                "Selected {} x {} x {} cells: Ctrl+C copies, Ctrl+M moves, T turns, Delete "
                "deletes, Esc drops it.",
                s.x, s.y, s.z);
            break;
        }
        default:
            break;
    }
    dragStart_.reset();
}

void Studio::CopySelection() {
    if (!selection_ || !editor_) {
        status_ = "Copy: select a box first (the Select tool, 8).";
        return;
    }
    // Copied into a local clip first: when the copy fails, the clipboard still holds what was
    // copied before.
    Clip clip;
    const EditResult r = editor_->Copy(*selection_, clip);
    if (r.done()) {
        clipboard_ = std::move(clip);
        status_ =
            fmt::format("Copied {} blocks: Ctrl+V pastes them where you click.", clipboard_.blocks.size());
    } else if (r.outcome == EditResult::Outcome::TooMany) {
        status_ = fmt::format("Copy: the selection holds more than the {} blocks one edit may place.",
                              editor_->MaxBlocks());
    } else {
        status_ = "Copy: the selection holds no blocks of a shown layer.";
    }
}

// Only arms the next click and changes no block; Press then calls Place. A paste needs a filled
// clipboard, a move needs a selection with blocks in it.
void Studio::StartPlacing(Placing what) {
    if (!editor_) return;
    if (what == Placing::Paste) {
        if (clipboard_.empty()) {
            status_ = "Paste: nothing copied yet (select a box, then Ctrl+C).";
            return;
        }
        placing_ = Placing::Paste;
        status_ = "Paste: click where the copy goes (Esc cancels).";
        return;
    }
    if (!selection_) {
        status_ = "Move: select a box first (the Select tool, 8).";
        return;
    }
    // A move carries its own clip in moving_, so it does not overwrite what Ctrl+C copied earlier.
    // The blocks stay in the map until the click.
    Clip clip;
    const EditResult r = editor_->Copy(*selection_, clip);
    if (!r.done()) {
        status_ = r.outcome == EditResult::Outcome::TooMany
                      ? fmt::format("Move: the selection holds more than the {} blocks one edit may move.",
                                    editor_->MaxBlocks())
                      : "Move: the selection holds no blocks of a shown layer.";
        return;
    }
    moving_ = std::move(clip);
    placing_ = Placing::Move;
    status_ = fmt::format("Move: click where the {} blocks go (Esc cancels).", moving_.blocks.size());
}

// Centres the clip on the pointed cell in x and z. With a width of 5 a click at x = 10 gives 8 to
// 12; with 4, halving gives 2 again and the clip covers 8 to 11. The preview calls this too, so
// the box shown is the box that gets filled.
Vector3Int Studio::PlaceAt(const GridHit& hit, const Clip& clip) const {
    // A move keeps the selection's heights (Page Up and Down change them); a paste stands on the face.
    const int y = placing_ == Placing::Move && selection_ ? selection_->lo.y : hit.before.y;
    return {hit.before.x - clip.size.x / 2, y, hit.before.z - clip.size.z / 2};
}

void Studio::Place(const GridHit& hit) {
    const bool moving = placing_ == Placing::Move;
    const Clip& clip = moving ? moving_ : clipboard_;
    const Vector3Int at = PlaceAt(hit, clip);
    // The old box is passed along only for a move, as the place the blocks leave; a paste passes
    // null and takes nothing away.
    const EditResult r =
        editor_->Place(clip, at, moving && selection_ ? &*selection_ : nullptr, currentLayer);
    Report(moving ? "Move" : "Paste", r, "changed");
    if (r.outcome == EditResult::Outcome::Nothing) return;  // stays in placing: try another spot
    // The selection follows the blocks, so the next lift or turn acts on them at the new spot.
    // This must come before moving_ is emptied below, since clip may refer to it.
    if (r.done()) selection_ = CellBox{at, at + clip.size - 1};
    placing_ = Placing::None;
    moving_ = {};
}

void Studio::DeleteSelection() {
    if (!selection_ || !editor_) {
        status_ = "Delete: select a box first (the Select tool, 8).";
        return;
    }
    // Goes straight to the editor, not through PaintOrErase, so the mirror does not apply. The
    // selection stays.
    Report("Delete", editor_->EraseRegion(CellRegion(*selection_)), "erased");
}

// Copies the box, turns the copy and places it in one edit that also clears the old box. The
// selection turns even when it holds no blocks; only a copy or a placement that is too large
// leaves it as it was.
void Studio::TurnSelection() {
    if (!selection_ || !editor_) {
        status_ = "Turn: select a box first (the Select tool, 8).";
        return;
    }
    Clip clip;
    const EditResult copied = editor_->Copy(*selection_, clip);
    if (copied.outcome == EditResult::Outcome::TooMany) {
        Report("Turn", copied, "turned");
        return;
    }
    const Vector3Int size = selection_->size();
    // Set here because the copy may have found nothing, and the turned size is still needed below
    // for the new selection.
    clip.size = size;
    const VimblePalette* palette = renderer_ ? renderer_->Palette() : nullptr;
    const Clip turned = clip.Turned([palette](int32_t index) {
        return MapEditor::AllowsRotation(MapEditor::TemplateOf(palette, index));
    });
    // About the box's middle: the turned box is centred where the old one was.
    const Vector3Int lo{selection_->lo.x + (size.x - size.z) / 2, selection_->lo.y,
                        selection_->lo.z + (size.z - size.x) / 2};
    const EditResult r =
        turned.empty() ? EditResult{} : editor_->Place(turned, lo, &*selection_, currentLayer);
    if (r.outcome == EditResult::Outcome::TooMany) {
        Report("Turn", r, "turned");
        return;
    }
    selection_ = CellBox{lo, lo + turned.size - 1};
    Report("Turn", r, "changed");
    if (!r.done()) status_ = "Turn: the selection holds no blocks of a shown layer; the box turned.";
}

// Moves the box and its blocks by dy cells. A box without blocks still moves, so it can be brought
// to the right height first; a refusal for size leaves both where they are.
void Studio::LiftSelection(int dy) {
    if (!selection_ || !editor_) {
        status_ = "Lift: select a box first (the Select tool, 8).";
        return;
    }
    if (selection_->lo.y + dy < 0) {
        status_ = "Lift: the selection cannot go below height 0.";
        return;
    }
    Clip clip;
    const EditResult copied = editor_->Copy(*selection_, clip);
    const Vector3Int to = selection_->lo + Vector3Int(0, dy, 0);
    // Starts as the copy's result, so that a copy that found nothing or too much is reported in
    // place of a placement that was not tried.
    EditResult r = copied;
    if (copied.done()) r = editor_->Place(clip, to, &*selection_, currentLayer);
    if (r.outcome == EditResult::Outcome::TooMany) {
        Report(dy > 0 ? "Lift" : "Lower", r, "moved");
        return;
    }
    selection_ = CellBox{to, to + selection_->size() - 1};
    Report(dy > 0 ? "Lift" : "Lower", r, "changed");
}

// Ends a waiting move or paste as well: a move needs the selection for its height and for the box
// to clear.
void Studio::DropSelection() {
    selection_.reset();
    placing_ = Placing::None;
    moving_ = {};
}

// With Ctrl held only the commands of the first block are looked at and the method returns, so
// Ctrl+M starts a move without also switching a mirror.
void Studio::Keys() {
    const bool ctrl = Input::KeyHeld(InputKey::LeftControl) || Input::KeyHeld(InputKey::RightControl);
    const bool shift = ShiftHeld();
    if (ctrl) {
        if (Input::KeyPressed(InputKey::Z) && editor_) shift ? editor_->Redo() : editor_->Undo();
        if (Input::KeyPressed(InputKey::Y) && editor_) editor_->Redo();
        if (Input::KeyPressed(InputKey::S)) Save(VimbleMapFile::IsBinaryName(saveTarget_));
        if (Input::KeyPressed(InputKey::C)) CopySelection();
        if (Input::KeyPressed(InputKey::V)) StartPlacing(Placing::Paste);
        if (Input::KeyPressed(InputKey::M)) StartPlacing(Placing::Move);
        return;
    }
    // One press undoes one thing, the topmost first: the help, then a waiting placement, then a
    // drag, and the selection last.
    if (Input::KeyPressed(InputKey::Escape)) {
        if (helpShown)
            helpShown = false;
        else if (placing_ != Placing::None)
            placing_ = Placing::None;
        else if (dragStart_)
            dragStart_.reset();
        else
            DropSelection();
    }
    if (Input::KeyPressed(InputKey::Slash) || Input::KeyPressed(InputKey::F1)) helpShown = !helpShown;
    static constexpr InputKey kToolKeys[kToolCount] = {InputKey::Alpha1, InputKey::Alpha2, InputKey::Alpha3,
                                                       InputKey::Alpha4, InputKey::Alpha5, InputKey::Alpha6,
                                                       InputKey::Alpha7, InputKey::Alpha8};
    // The position in the table is the tool's number, so the order of the keys must match the
    // order of Tool. Changing tools drops a drag or a placement begun under the old one but keeps
    // the selection.
    for (int i = 0; i < kToolCount; ++i)
        if (Input::KeyPressed(kToolKeys[i])) {
            tool = static_cast<Tool>(i);
            dragStart_.reset();
            placing_ = Placing::None;
        }
    if (Input::KeyPressed(InputKey::R)) paintRotation = (paintRotation + 1) % 4;
    if (Input::KeyPressed(InputKey::LeftBracket)) brushSize = std::max(1, brushSize - 1);
    if (Input::KeyPressed(InputKey::RightBracket)) brushSize = std::min(kMaxBrush, brushSize + 1);
    if (Input::KeyPressed(InputKey::X)) shapeErases = !shapeErases;
    if (Input::KeyPressed(InputKey::M)) (shift ? mirror.z : mirror.x) = !(shift ? mirror.z : mirror.x);
    if (Input::KeyPressed(InputKey::T)) TurnSelection();
    if (Input::KeyPressed(InputKey::Delete) || Input::KeyPressed(InputKey::Backspace)) DeleteSelection();
    if (Input::KeyPressed(InputKey::PageUp)) LiftSelection(1);
    if (Input::KeyPressed(InputKey::PageDown)) LiftSelection(-1);
    if (Input::KeyPressed(InputKey::G)) Generate();
}

// The order matters. Keys come before the pointer, so a tool key and a click in the same frame
// work together. The hover is renewed after the pointer events, so Release can fall back on last
// frame's hover, and the preview comes last because it draws from all of this.
void Studio::OnFrame() {
    // What changed after the last frame's GUI (a run without one) is kept before more changes.
    KeepSessionUpToDate();
    OpenHandedFiles();
    Keys();
    if (const float wheel = Input::MouseWheel().y; wheel != 0) ScrollLists(Input::MousePosition(), wheel);
    for (const engine::PointerEvent& e : Input::pointerEvents()) {
        // Only a press is held back by the GUI. A release counts wherever it happens, or a drag
        // that ends over a panel would stay open; a cancelled pointer drops the drag without an
        // edit.
        if (e.type == engine::PointerEvent::Type::Down && !PointerOnGui(e.position))
            Press(e.position, ShiftHeld());
        else if (e.type == engine::PointerEvent::Type::Up)
            Release(e.position);
        else if (e.type == engine::PointerEvent::Type::Cancel)
            dragStart_.reset();
    }
    UpdateHover();
    UpdatePreview();
}

void Studio::UpdateHover() {
    hover_.reset();
    if (!PointerOnGui(Input::MousePosition())) hover_ = PickAt(Input::MousePosition());
}

// Boxes are made on demand and kept for later frames, so i counts slots in use this frame. The
// first slot is the cursor object when there is one. New boxes start inactive until ShowBox has
// placed them.
engine::SceneObject& Studio::PreviewBox(size_t i) {
    while (preview_.size() <= i) {
        if (preview_.empty() && cursor_) {
            preview_.emplace_back(cursor_.Get());
            continue;
        }
        engine::SceneObject* box = object().scene().CreateObject("Preview");
        box->AddComponent<engine::render::ShapeRenderer>();
        box->SetActive(false);
        preview_.emplace_back(box);
    }
    return *preview_[i].Get();
}

// Centre and size are in cells. They are scaled by the cell size and taken through the renderer's
// transform, so the boxes stay on the map when it is moved, turned or scaled. Needs renderer_,
// which UpdatePreview checks.
void Studio::ShowBox(engine::SceneObject& box, const engine::Vector3& centre, const engine::Vector3& size,
                     const engine::Color& colour) {
    const float cell = renderer_->CellSize();
    const engine::Transform& root = renderer_->transform();
    box.transform().SetPosition(root.ToWorldPoint(centre * cell));
    box.transform().SetRotation(root.rotation());
    box.transform().SetLocalScale(root.worldScale() * cell * size);
    if (auto* shape = box.Find<engine::render::ShapeRenderer>()) shape->color = colour;
    if (!box.activeSelf()) box.SetActive(true);
}

// Gathers the wanted boxes with their colours first, then gives them to the pooled objects in
// order and switches off the rest. The regions come from the same methods the edits use, so
// preview and edit agree.
void Studio::UpdatePreview() {
    if (!renderer_) return;
    std::vector<std::pair<CellBox, engine::Color>> boxes;
    auto addParts = [&](const CellRegion& region, const engine::Color& colour, bool mirrored) {
        // Rotation 0 will do here, as only the boxes of the parts are drawn.
        for (const Mirror::Part& part :
             mirrored ? mirror.Parts(region, 0) : std::vector<Mirror::Part>{{region, 0}})
            for (const CellBox& b : part.region.boxes())
                boxes.emplace_back(b, colour);
    };
    if (hover_) {
        const GridHit& h = *hover_;
        if (placing_ != Placing::None) {
            const Clip& clip = placing_ == Placing::Move ? moving_ : clipboard_;
            const Vector3Int at = PlaceAt(h, clip);
            boxes.emplace_back(CellBox{at, at + clip.size - 1}, kPlaceColour);
        } else if (dragStart_ && tool == Tool::Select) {
            boxes.emplace_back(SelectionBox(h), kSelectionColour);
        } else if (dragStart_) {
            addParts(DragRegion(h), shapeErases ? kEraseColour : kPaintColour, true);
        } else {
            switch (tool) {
                case Tool::Paint:
                    addParts(BrushRegion(h), kPaintColour, true);
                    break;
                case Tool::Erase:
                    addParts(BrushRegion(h), kEraseColour, true);
                    break;
                case Tool::Box:
                case Tool::Line:
                    addParts(CellRegion({ToolCell(h), ToolCell(h)}),
                             shapeErases ? kEraseColour : kPaintColour, true);
                    break;
                case Tool::Turn:
                    boxes.emplace_back(CellBox{h.cell, h.cell}, kTurnColour);
                    break;
                case Tool::Fill:
                    boxes.emplace_back(CellBox{h.cell, h.cell}, kFillColour);
                    break;
                case Tool::Pick:
                case Tool::Select:
                    boxes.emplace_back(CellBox{h.cell, h.cell}, kPickColour);
                    break;
            }
        }
    }
    // While a move waits for its click the old box is left out, so that the target stands alone; a
    // waiting paste still shows it.
    if (selection_ && !(placing_ == Placing::Move)) boxes.emplace_back(*selection_, kSelectionColour);
    size_t used = 0;
    for (const auto& [cells, colour] : boxes) {
        if (used >= kMaxPreviewBoxes) break;
        // A little larger than the cells, so that the faces of the blocks inside do not hide it.
        ShowBox(PreviewBox(used++), (engine::Vector3(cells.lo) + engine::Vector3(cells.hi)) * 0.5f,
                engine::Vector3(cells.size()) + 0.04f, colour);
    }
    // The mirror planes: thin slabs across the map's box, through the cells (or between them) at
    // sum / 2.
    if (mirror.any() && map_) {
        const auto bounds = map_->GetMapBounds(1.0f);
        for (const auto& [on, axis, sum] :
             {std::tuple{mirror.x, 0, mirror.sumX}, {mirror.z, 2, mirror.sumZ}}) {
            if (!on) continue;
            engine::Vector3 centre = bounds.center, size = bounds.size + 0.5f;
            // A sum of 7 puts the slab at 3.5, between cells 3 and 4; a sum of 8 puts it through
            // cell 4.
            centre[axis] = static_cast<float>(sum) * 0.5f;
            size[axis] = 0.08f;
            // The planes do not count against kMaxPreviewBoxes, so a long line cannot push them
            // out.
            ShowBox(PreviewBox(used++), centre, size, kMirrorColour);
        }
    }
    // Boxes left over from a frame that needed more are hidden, not destroyed, ready for the next
    // use.
    for (size_t i = used; i < preview_.size(); ++i)
        if (engine::SceneObject* box = preview_[i].Get(); box && box->activeSelf()) box->SetActive(false);
}

}  // namespace vimble::studio
