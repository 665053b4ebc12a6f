// The studio's editing operations and their undo and redo, and the picking of blocks by ray.

#include <gtest/gtest.h>

#include "GridPicker.h"
#include "MapEditor.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "tests/blockmap/scene/SceneTestSupport.h"

using namespace scene_test;
using vimble::studio::GridHit;
using vimble::studio::GridPicker;
using vimble::studio::MapEditor;

namespace {

// A special block that forbids turning and remembers nothing.
class FixedBlock : public VBlock {
  public:
    void OnBlockLoaded(VimbleRenderer*, VimbleBlock*) override {}
    std::string GetPaletteLabel() const override { return "F"; }
    bool AllowRotate() const override { return false; }
};

// Everything that tells two states of a map apart: layers, records in order, and the objects.
struct State {
    std::vector<std::string> lines;
    bool operator==(const State&) const = default;
};
std::ostream& operator<<(std::ostream& os, const State& s) {
    for (const auto& l : s.lines)
        os << l << "\n";
    return os;
}

class MapEditorTest : public ::testing::Test, public MapFixture {
  public:
    void SetUp() override {
        palette->AddItem(Template("Grass"));
        palette->AddItem(Template("Stone"));
        SceneObject* fixed = Template("Fixed");
        fixed->AddComponent<FixedBlock>();
        palette->AddItem(fixed);
        Record(0, {0, 0, 0}, 0);
        Record(0, {1, 0, 0}, 1, 2)->SetData("kept");
        Record(0, {2, 0, 0}, 2);
        Record(1, {0, 1, 0}, 1);
        renderer->SetMode(VimbleRendererMode::Release);
        renderer->ReloadAll(true);
    }

    State Snapshot() const {
        State s;
        for (int l = 0; l < map->LayerCount(); ++l) {
            const VimbleLayer* layer = (*map)[l];
            std::string line = layer->LayerName + (layer->Visible ? "" : " hidden") + ":";
            for (const auto& b : layer->Blocks)
                line += " (" + std::to_string(b->X()) + "," + std::to_string(b->Y()) + "," +
                        std::to_string(b->Z()) + " i" + std::to_string(b->Index()) + " r" +
                        std::to_string(b->RotZ()) + " " + b->Data() + ")";
            const Transform* tf = renderer->GetLayerTF(l);
            line += " | objects:";
            for (int j = 0; tf && j < tf->childCount(); ++j)
                line += " " + tf->GetChild(j)->object().name();
            line += tf && tf->object().activeSelf() ? " on" : " off";
            s.lines.push_back(line);
        }
        return s;
    }
    BlockLocation At(int layer, Vector3Int cell) { return renderer->GetBlockIndex(cell, layer, false); }

    MapEditor editor{*renderer};
};

}  // namespace

// Every edit undone gives back the map and its objects as they were; redone, as they were after it.
TEST_F(MapEditorTest, UndoAndRedoRestoreEveryEdit) {
    struct Case {
        const char* name;
        std::function<bool(MapEditorTest&)> edit;
    };
    const Case cases[] = {
        {"paint",
         [](auto& t) {
             return t.editor.Paint(0, {0, 2, 0}, 1, 3);
         }},
        {"paint into the second layer",
         [](auto& t) {
             return t.editor.Paint(1, {5, 0, 5}, 0, 0);
         }},
        {"erase from the middle of a layer",
         [](auto& t) {
             return t.editor.Erase(t.At(0, {1, 0, 0}));
         }},
        {"turn",
         [](auto& t) {
             return t.editor.Turn(t.At(0, {1, 0, 0}));
         }},
        {"add a layer",
         [](auto& t) {
             t.editor.AddLayer();
             return true;
         }},
        {"hide a layer", [](auto& t) { return t.editor.SetLayerVisible(1, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->ReloadAll(true);
        editor.Clear();
        const State before = Snapshot();
        ASSERT_TRUE(c.edit(*this));
        const State after = Snapshot();
        EXPECT_NE(after, before);
        ASSERT_TRUE(editor.Undo());
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(editor.CanUndo());
        ASSERT_TRUE(editor.Redo());
        EXPECT_EQ(Snapshot(), after);
        ASSERT_TRUE(editor.Undo());
        EXPECT_EQ(Snapshot(), before);
    }
}

// Undo finds blocks by cell, not by the record it once made: erasing a painted block, then undoing
// both, works although the erase's undo made a new record.
TEST_F(MapEditorTest, UndoAfterARecordWasMadeAgain) {
    const State start = Snapshot();
    ASSERT_TRUE(editor.Paint(0, {7, 0, 7}, 0, 1));
    ASSERT_TRUE(editor.Erase(At(0, {7, 0, 7})));
    ASSERT_TRUE(editor.Undo());
    ASSERT_TRUE(editor.Turn(At(0, {7, 0, 7})));
    EXPECT_EQ(At(0, {7, 0, 7}).block->RotZ(), 2);
    while (editor.Undo()) {
    }
    EXPECT_EQ(Snapshot(), start);
    // A new edit drops what could be redone.
    ASSERT_TRUE(editor.Redo());
    ASSERT_TRUE(editor.Paint(0, {8, 0, 8}, 0, 0));
    EXPECT_FALSE(editor.CanRedo());
}

TEST_F(MapEditorTest, EditsThatCannotApplyAreNotRecorded) {
    const State start = Snapshot();
    EXPECT_FALSE(editor.Paint(0, {0, 0, 0}, 1, 0));   // taken in the layer
    EXPECT_FALSE(editor.Paint(0, {0, 1, 0}, 1, 0));   // taken in another shown layer
    EXPECT_FALSE(editor.Paint(5, {9, 9, 9}, 1, 0));   // no such layer
    EXPECT_FALSE(editor.Paint(0, {9, -1, 9}, 1, 0));  // below height 0
    EXPECT_FALSE(editor.Erase({}));
    EXPECT_FALSE(editor.Turn(At(0, {2, 0, 0})));    // its template forbids turning
    EXPECT_FALSE(editor.SetLayerVisible(0, true));  // already shown
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_EQ(Snapshot(), start);
    // Painting what cannot turn paints it unturned.
    ASSERT_TRUE(editor.Paint(0, {4, 0, 0}, 2, 3));
    EXPECT_EQ(At(0, {4, 0, 0}).block->RotZ(), 0);
}

TEST_F(MapEditorTest, PaletteLabelsAndTurning) {
    EXPECT_EQ(MapEditor::PaletteLabel((*palette)[0]), "");
    EXPECT_EQ(MapEditor::PaletteLabel((*palette)[2]), "F");
    EXPECT_TRUE(MapEditor::AllowsRotation((*palette)[0]));
    EXPECT_FALSE(MapEditor::AllowsRotation((*palette)[2]));
    EXPECT_EQ(MapEditor::TemplateOf(palette.get(), 9), nullptr);
    palette->SetFailback(Template("Missing"));
    EXPECT_EQ(MapEditor::TemplateOf(palette.get(), 9), palette->Failback());
}

// Rays in cell units: the first block in layer-then-block order along the way, hidden layers passed
// through, the ground when nothing is met.
TEST_F(MapEditorTest, PickerWalksTheGridAlongTheRay) {
    renderer->SetLayerVisible(1, false);
    struct Case {
        const char* name;
        Vector3 origin, direction;
        bool hit;
        bool block;
        Vector3Int cell, before;
    };
    const Case cases[] = {
        {"down onto a column", {1, 6, 0}, {0, -1, 0}, true, true, {1, 0, 0}, {1, 1, 0}},
        {"along x from outside", {-9, 0, 0}, {1, 0, 0}, true, true, {0, 0, 0}, {-1, 0, 0}},
        {"through a hidden layer's block onto the one below",
         {0, 6, 0.2f},
         {0, -1, 0},
         true,
         true,
         {0, 0, 0},
         {0, 1, 0}},
        {"slanting past the blocks to the ground",
         {6, 4, 6},
         {0.5f, -1, 0.25f},
         true,
         false,
         {8, 0, 7},
         {8, 0, 7}},
        {"level and past everything", {-9, 3, 0}, {1, 0, 0}, false, false, {}, {}},
        {"the ground far from the map", {40, 4, 0}, {0, -1, 0}, false, false, {}, {}},
        {"the ground at the edge of the margin", {10, 4, 0}, {0, -1, 0}, true, false, {10, 0, 0}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<GridHit> hit = GridPicker::Walk(*renderer, c.origin, c.direction * 40.0f);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (!hit) continue;
        EXPECT_EQ(hit->block.found(), c.block);
        EXPECT_EQ(hit->cell, c.cell);
        EXPECT_EQ(hit->before, c.before);
    }
}

// Through a camera: the pixel at the centre of the view of a camera above the map, cell size 2 and
// the root moved, lands on the block under it.
TEST_F(MapEditorTest, PickerFollowsTheCameraAndTheRoot) {
    renderer->SetCellSize(2);
    root->transform().SetPosition({10, 0, 0});
    renderer->ReloadAll(true);
    SceneObject* view = engine.scene().CreateObject("Camera");
    auto* camera = view->AddComponent<engine::render::Camera>();
    view->transform().SetPosition({10 + 2 * 2, 30, 0});
    view->transform().LookAt({10 + 2 * 2, 0, 0}, {0, 0, 1});
    const std::optional<GridHit> hit = GridPicker::Pick(
        *renderer, *camera,
        {engine::render::Camera::ScreenWidth() * 0.5f, engine::render::Camera::ScreenHeight() * 0.5f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->cell, Vector3Int(2, 0, 0));
    EXPECT_EQ(hit->before, Vector3Int(2, 1, 0));
    EXPECT_EQ(hit->block.layerIndex, 0);
    EXPECT_EQ(hit->block.blockIndex, 2);
}

// A tool's use that would add, remove or change more blocks than the bound does nothing, records
// nothing and says how many it reached; at the bound exactly it applies. A box over most of the
// stored coordinates answers at once.
TEST_F(MapEditorTest, ToolsPastTheBoundChangeNothingAndSaySo) {
    using vimble::studio::CellBox;
    using vimble::studio::CellRegion;
    using vimble::studio::Clip;
    using vimble::studio::EditResult;
    // A slab of twelve connected blocks of entry 0 at height 3.
    for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 3; ++z)
            Record(0, {x, 3, z}, 0);
    renderer->ReloadAll(true);
    const CellBox slab{{0, 3, 0}, {3, 3, 2}};
    struct Case {
        const char* name;
        size_t bound;
        std::function<EditResult(MapEditorTest&)> use;
        EditResult::Outcome outcome;
        size_t blocks;
    };
    const Case cases[] = {
        {"paint a box of 18 cells past a bound of 10", 10,
         [](auto& t) {
             return t.editor.PaintRegion(0, {{CellRegion({{0, 5, 0}, {2, 6, 2}}), 0}}, 0);
         },
         EditResult::Outcome::TooMany, 11},
        {"paint the same box at a bound of 18", 18,
         [](auto& t) {
             return t.editor.PaintRegion(0, {{CellRegion({{0, 5, 0}, {2, 6, 2}}), 0}}, 0);
         },
         EditResult::Outcome::Done, 18},
        {"erase twelve past 10", 10, [&](auto& t) { return t.editor.EraseRegion(CellRegion(slab)); },
         EditResult::Outcome::TooMany, 12},
        {"erase twelve at 12", 12, [&](auto& t) { return t.editor.EraseRegion(CellRegion(slab)); },
         EditResult::Outcome::Done, 12},
        {"fill twelve past 10", 10,
         [](auto& t) {
             return t.editor.Fill(t.At(0, {1, 3, 1}), 1);
         },
         EditResult::Outcome::TooMany, 11},
        {"fill twelve at 12", 12,
         [](auto& t) {
             return t.editor.Fill(t.At(0, {1, 3, 1}), 1);
         },
         EditResult::Outcome::Done, 12},
        {"copy twelve past 10", 10,
         [&](auto& t) {
             Clip clip;
             return t.editor.Copy(slab, clip);
         },
         EditResult::Outcome::TooMany, 11},
        {"move six onto six others past 10: twelve to remove, six to add", 10,
         [&](auto& t) {
             Clip clip;
             t.editor.Copy({{0, 3, 0}, {1, 3, 2}}, clip);
             return t.editor.Place(clip, {2, 3, 0}, nullptr, 0);
         },
         EditResult::Outcome::TooMany, 12},
        {"a box over most of the stored coordinates", MapEditor::DEFAULT_MAX_BLOCKS,
         [](auto& t) {
             return t.editor.PaintRegion(0, {{CellRegion({{-30000, 0, -30000}, {30000, 60000, 30000}}), 0}},
                                         1);
         },
         EditResult::Outcome::TooMany, MapEditor::DEFAULT_MAX_BLOCKS + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->ReloadAll(true);
        editor.Clear();
        editor.SetMaxBlocks(c.bound);
        const State before = Snapshot();
        const EditResult r = c.use(*this);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.blocks, c.blocks);
        if (c.outcome == EditResult::Outcome::TooMany) {
            EXPECT_EQ(Snapshot(), before);
            EXPECT_FALSE(editor.CanUndo());
        } else {
            EXPECT_EQ(editor.UndoCount(), 1u);
            ASSERT_TRUE(editor.Undo());
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

// Region tools leave hidden layers alone; a clip whose layer is gone goes to the one given instead;
// a fill spreads face to face only, through its own entry and its own layer.
TEST_F(MapEditorTest, RegionsSpareHiddenLayersAndClipsFindALayer) {
    using vimble::studio::CellBox;
    using vimble::studio::CellRegion;
    using vimble::studio::Clip;
    renderer->SetLayerVisible(1, false);
    ASSERT_TRUE(editor.EraseRegion(CellRegion({{0, 0, 0}, {0, 1, 0}})).done());
    EXPECT_FALSE(At(0, {0, 0, 0}).found());
    EXPECT_TRUE(At(1, {0, 1, 0}).found()) << "a hidden layer's block was erased";

    Clip clip;
    clip.size = {1, 1, 1};
    clip.blocks = {{7, {0, 0, 0}, 1, 3, "kept"}};  // layer 7 does not exist
    ASSERT_TRUE(editor.Place(clip, {5, 2, 5}, nullptr, 1).done());
    const BlockLocation placed = At(1, {5, 2, 5});
    ASSERT_TRUE(placed.found());
    EXPECT_EQ(placed.block->RotZ(), 3);
    EXPECT_EQ(placed.block->Data(), "kept");

    // Entry 1 at (1,0,0) and a diagonal neighbour of entry 1 at (2,1,1) in the same layer, and one
    // face to face in another layer: none of those is reached from (1,0,0) but itself.
    Record(0, {2, 1, 1}, 1);
    Record(2, {1, 0, 1}, 1);
    renderer->ReloadAll(true);
    editor.Clear();
    ASSERT_EQ(editor.Fill(At(0, {1, 0, 0}), 0).blocks, 1u);
    EXPECT_EQ(At(0, {1, 0, 0}).block->Index(), 0);
    EXPECT_EQ(At(0, {1, 0, 0}).block->RotZ(), 2) << "a fill keeps the turn";
    EXPECT_EQ(At(0, {1, 0, 0}).block->Data(), "") << "a fill drops the data";
    EXPECT_EQ(At(0, {2, 1, 1}).block->Index(), 1);
    EXPECT_EQ(At(2, {1, 0, 1}).block->Index(), 1);
    // Filling with the entry it already holds is nothing to do.
    EXPECT_EQ(editor.Fill(At(0, {2, 1, 1}), 1).outcome, vimble::studio::EditResult::Outcome::Nothing);
}
