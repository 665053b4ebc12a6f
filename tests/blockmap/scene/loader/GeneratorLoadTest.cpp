/*
 * Loads small hand-made maps through VimbleGenerator and checks the tree left under the
 * generator's object: one child per map layer and, below it, one object per block shown. The
 * fixture builds a generator whose palette has one entry; a test records blocks into the fixture's
 * map, calls Load and reads the result back by child position. Load hooks report into a list at
 * namespace level, which outlives a test and is emptied when the next fixture is built.
 */
#include <gtest/gtest.h>

#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "tests/blockmap/scene/SceneTestSupport.h"

using namespace scene_test;
using engine::EditorFlags;

namespace {

std::vector<std::string> loads;
// Notes whether the hook was given a renderer, and the block's x. Only x tells the entries apart,
// so blocks with this component need different x values within a test.
class RecordingBlock : public VBlock {
  public:
    void OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) override {
        loads.push_back(std::string(renderer ? "renderer" : "none") + " " + std::to_string(block->X()));
    }
    static void Reflect(engine::TypeBuilder&) {}
};

// Palette entry 0 is "Stone" from the start, so the first entry a test adds has index 1.
class GeneratorLoadTest : public ::testing::Test, public MapFixture {
  protected:
    GeneratorLoadTest() {
        loads.clear();
        genObject = engine.scene().CreateObject("Generator");
        gen = genObject->AddComponent<VimbleGenerator>();
        gen->SetPalette(palette.get());
        gen->SetSeed({3, 5});
        palette->AddItem(Template("Stone"));
    }
    // Counts the block objects of a layer. A layer without an object gives -1, which keeps it
    // apart from an empty layer's 0.
    int Loaded(int layer) {
        Transform* l = genObject->transform().GetChild(layer);
        return l ? l->childCount() : -1;
    }
    // The layer's object is dereferenced unchecked, unlike in the count above, so that layer has
    // to be loaded already.
    Transform* Loaded(int layer, int index) {
        return genObject->transform().GetChild(layer)->GetChild(index);
    }

    SceneObject* genObject = nullptr;
    VimbleGenerator* gen = nullptr;
};

}  // namespace

TEST_F(GeneratorLoadTest, WarningsAndNothingChangedWithoutMapOrPalette) {
    // This child must outlast the refused loads: the count of 1 further down shows that none of
    // them cleared the old children before giving up.
    engine.scene().CreateObject("Kept", &genObject->transform());
    {
        engine::LogCapture log;
        gen->Load(nullptr);
        EXPECT_EQ(log.Count("[Vimble Generator] Can not load map because map is null."), 1);
    }
    gen->SetPalette(nullptr);
    {
        engine::LogCapture log;
        gen->Load(map.get());
        EXPECT_EQ(log.Count("[Vimble Generator] Can not load map because no palette attached."), 1);
        gen->SetSizeX(8);
        gen->SetSizeY(8);
        gen->GenerateAndLoad();  // generated, not loaded, dropped
        // The capture is still the one that saw the first refusal, so the second brings the count
        // from 1 to 2.
        EXPECT_EQ(log.Count("[Vimble Generator] Can not load map because no palette attached."), 2);
    }
    EXPECT_EQ(genObject->transform().childCount(), 1);

    // A generator outside any object, or on a stored template, loads nothing and says nothing.
    VimbleGenerator standalone;
    standalone.SetPalette(palette.get());
    SceneObject* stored = templates.CreateObject("Stored generator");
    auto* storedGen = stored->AddComponent<VimbleGenerator>();
    storedGen->SetPalette(palette.get());
    // Gives the map something to load, so that an empty result comes from where the generator
    // lives and not from an empty map.
    Record(0, {0, 0, 0});
    engine::LogCapture log;
    standalone.Load(map.get());
    storedGen->Load(map.get());
    EXPECT_EQ(stored->transform().childCount(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(GeneratorLoadTest, LoadReplacesEveryChildWithOneObjectPerLayerAndBlock) {
    map->AddLayer("Ground");
    map->AddLayer("Water");
    map->AddLayer("Item");
    Record(0, {1, 0, 1});
    // Palette index 0 with three quarter turns: 3 * 90 = 270 degrees, checked at the end. "Water"
    // gets no block and must still get its layer object.
    Record(2, {1, 1, 1}, 0, 3);
    engine.scene().CreateObject("By hand", &genObject->transform());
    gen->SetLoadAsShell(false);
    gen->Load(map.get());
    // Loading twice shows that the children are replaced: adding to the first load's three layers
    // would leave six.
    gen->Load(map.get());
    Transform& root = genObject->transform();
    ASSERT_EQ(root.childCount(), 3);
    const char* names[] = {"Ground (don't save)", "Water (don't save)", "Item (don't save)"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root.GetChild(i)->object().name(), names[i]);
        EXPECT_EQ(root.GetChild(i)->object().editorFlags(), EditorFlags::DontSave | EditorFlags::NotEditable);
    }
    EXPECT_EQ(Loaded(0), 1);
    EXPECT_EQ(Loaded(1), 0);
    EXPECT_EQ(Loaded(2), 1);
    EXPECT_EQ(Loaded(0, 0)->object().name(), "0");
    EXPECT_EQ(Loaded(0, 0)->object().editorFlags(), EditorFlags::DontSave | EditorFlags::NotEditable);
    EXPECT_NEAR(Loaded(2, 0)->localEuler().y, 270.0f, 1e-3f);
}

TEST_F(GeneratorLoadTest, PlacementFollowsCellPivotAndScale) {
    struct Case {
        float cell;
        VimbleTemplatePivotMode pivot;
        VimbleTemplateScaleMode scale;
        float height, size;
    };
    using P = VimbleTemplatePivotMode;
    using S = VimbleTemplateScaleMode;
    // The block is at y 3. With cell 2 its centre is at 3 * 2 = 6, and half a cell, 1, is added
    // for Top and taken off for Bottom. A cell of 0 counts as 0.001, which gives 3 * 0.001 =
    // 0.003.
    for (const Case& c :
         {Case{2, P::Top, S::CellSize, 7, 2}, Case{2, P::Bottom, S::CellSize, 5, 2},
          Case{2, P::Center, S::One, 6, 1}, Case{0, P::Center, S::CellSize, 0.003f, 0.001f}}) {
        SCOPED_TRACE(std::to_string(c.cell) + " / " + std::to_string(int(c.pivot)));
        // A fixture of its own for each case, so no setting or object carries over. It comes
        // without a generator, which is why one is made by hand.
        MapFixture f;
        f.palette->AddItem(f.Template("Stone"));
        SceneObject* o = f.engine.scene().CreateObject("Generator");
        auto* g = o->AddComponent<VimbleGenerator>();
        g->SetPalette(f.palette.get());
        g->SetCellSize(c.cell);
        g->SetTemplatePivot(c.pivot);
        g->SetTemplateScale(c.scale);
        f.Record(0, {0, 3, 0});
        g->Load(f.map.get());
        const Transform* b = o->transform().GetChild(0)->GetChild(0);
        EXPECT_NEAR(b->localPosition().y, c.height, 1e-5f);
        EXPECT_NEAR(b->localScale().x, c.size, 1e-6f);
    }
}

TEST_F(GeneratorLoadTest, AShellLeavesOutWhatGroundEnclosesOnAllSides) {
    // Of the 27 ground blocks only the middle one, {2, 2, 2}, has ground on all six sides, so a
    // shell shows 26.
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            for (int z = 1; z <= 3; ++z)
                Record(0, {x, y, z});
    Record(1, {2, 2, 2});  // water inside the cube: enclosed too
    Record(1, {0, 0, 0});
    Record(2, {2, 2, 2});  // items are always loaded
    Record(2, {9, 9, 9});
    // Nothing has called SetLoadAsShell yet, so this also holds a new generator to loading a
    // shell.
    gen->Load(map.get());
    EXPECT_EQ(Loaded(0), 26);
    EXPECT_EQ(Loaded(1), 1);
    EXPECT_EQ(Loaded(2), 2);
    gen->SetLoadAsShell(false);
    gen->Load(map.get());
    EXPECT_EQ(Loaded(0), 27);
    EXPECT_EQ(Loaded(1), 2);
}

TEST_F(GeneratorLoadTest, AShellKeepsBlocksOnTheGridsEdgeWhoseNeighbourWouldWrapAround) {
    // A block on the grid's last cell along an axis, ground on its five other sides and in the cell
    // at the far end of that axis, where its missing neighbour's coordinate would wrap to.
    struct Case {
        const char* what;
        Vector3Int block;
        // Points from the block to the neighbour that does not exist; the loop over the sides
        // skips it.
        Vector3Int outward;
        // Where block + outward would land with 16-bit wrapping: 32767 + 1 becomes -32768 on x and
        // z, and 65535 + 1 becomes 0 on y.
        Vector3Int wrapped;
    };
    const Case cases[] = {
        {"x at its top", {32767, 5, 0}, {1, 0, 0}, {-32768, 5, 0}},
        {"x at its bottom", {-32768, 5, 0}, {-1, 0, 0}, {32767, 5, 0}},
        {"z at its top", {0, 5, 32767}, {0, 0, 1}, {0, 5, -32768}},
        {"z at its bottom", {0, 5, -32768}, {0, 0, -1}, {0, 5, 32767}},
        {"y at its top", {0, 65535, 0}, {0, 1, 0}, {0, 0, 0}},
    };
    const Vector3Int sides[] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map = std::make_unique<VimbleMap>();
        Record(0, c.block);
        for (const Vector3Int& d : sides)
            if (d != c.outward) Record(0, c.block + d);
        Record(0, c.wrapped);
        gen->Load(map.get());
        // The block, its five neighbours and the one at the wrapped cell make 7. If the missing
        // side were looked up at the wrapped coordinate, the block would seem enclosed and only 6
        // would load.
        EXPECT_EQ(Loaded(0), 7) << "every block is on the surface";
    }
}

TEST_F(GeneratorLoadTest, EmptyEntriesShowTheFallbackUnderTheirOwnIndex) {
    palette->AddItem(nullptr);  // 1: empty
    // Two ways to have no template: entry 1 exists but is empty, and -1 names no entry.
    Record(0, {0, 0, 0}, 1);
    Record(0, {1, 0, 0}, -1);
    gen->Load(map.get());
    EXPECT_EQ(Loaded(0), 0);  // no fallback: such blocks are left out
    palette->SetFailback(Template("Fallback"));
    gen->Load(map.get());
    ASSERT_EQ(Loaded(0), 2);
    EXPECT_EQ(Loaded(0, 0)->object().name(), "1");
    EXPECT_EQ(Loaded(0, 1)->object().name(), "-1");
    EXPECT_EQ((*map)(1, 0)->Index(), -1);  // the record keeps its index
}

TEST_F(GeneratorLoadTest, SpecialBlocksOfPaletteEntriesAreCalledWithoutARenderer) {
    SceneObject* special = Template("Special");
    special->AddComponent<RecordingBlock>();
    palette->AddItem(special);  // 1
    SceneObject* specialFallback = Template("Special fallback");
    specialFallback->AddComponent<RecordingBlock>();
    palette->SetFailback(specialFallback);
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            for (int z = 1; z <= 3; ++z)
                Record(0, {x, y, z}, x == 2 && y == 2 && z == 2 ? 1 : 0);  // the special one is enclosed
    Record(2, {5, 0, 0}, 1);
    Record(2, {6, 0, 0}, 1);
    Record(2, {7, 0, 0}, 9);  // shown by the fallback, which is not a palette entry: no call
    gen->Load(map.get());
    // "none 2" is absent because the shell leaves out the middle of the cube, and a block that is
    // not loaded gets no hook call. A hook must cope with a null renderer when a generator loads
    // it.
    EXPECT_EQ(loads, (std::vector<std::string>{"none 5", "none 6"}));
}

TEST_F(GeneratorLoadTest, RandomChoicesFollowTheSeedInLoadOrder) {
    SceneObject* flowers = TemplateWithChild("Flowers", "default");
    auto* random = flowers->AddComponent<RandomBlock>();
    for (int i = 0; i < 5; ++i)
        random->Templates().push_back(Template("Flower " + std::to_string(i)));
    palette->AddItem(flowers);  // 1
    for (int x = 0; x < 4; ++x)
        Record(2, {x, 0, 0}, 1);
    gen->SetSeed({7, 9, 200});
    // The first two seed values are multiplied, 7 * 9 = 63; the third, 200, has no part in the
    // result.
    engine::Random::Seed(7 * 9);
    std::vector<std::string> expected;
    // Replays the draws the load has to make, two for each block. Without the second draw the
    // expected choices would be out of step from the second block on.
    for (int x = 0; x < 4; ++x) {
        expected.push_back(std::to_string(engine::Random::Between(0, 5)));
        engine::Random::Between(0, 4);  // the turn
    }
    // Moves the random stream away from the replayed state, so the choices can only match if Load
    // seeds it again itself.
    engine::Random::Seed(12345);
    gen->Load(map.get());
    std::vector<std::string> chosen, shown;
    for (int x = 0; x < 4; ++x) {
        // The map's call operator takes the block's place first and the layer second, the reverse
        // of Record and Loaded.
        chosen.push_back((*map)(x, 2)->Data());
        // The chosen copy is named by its number in the template list. If the default child were
        // still in front, "default" would show up here.
        shown.push_back(Loaded(2, x)->GetChild(0)->object().name());
    }
    EXPECT_EQ(chosen, expected);
    EXPECT_EQ(shown, expected);
}
