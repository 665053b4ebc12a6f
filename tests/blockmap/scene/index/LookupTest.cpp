/*
 * Tests that a lookup by grid cell returns the right map record, as layer index, block index and
 * record pointer. Release mode answers from the map's records through an index, while Develop mode
 * probes the colliders of the spawned objects, so a test has to reload after adding records before
 * Develop can find them. Records go into the fixture's map, the renderer turns them into objects,
 * and Find asks the renderer. Where the map is edited behind the renderer's back, the expected
 * answer comes from a plain linear walk over the same map. Two tests also read the index's build
 * counter, to tell additions that are absorbed from changes that force a rebuild.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "blockmap/scene/special/LayerFixingBlock.h"
#include "engine/physics/BoxCollider.h"
#include "tests/blockmap/scene/SceneTestSupport.h"

using namespace scene_test;

namespace {

class LookupTest : public ::testing::Test, public MapFixture {
  protected:
    // Gives the palette one item, so index 0 is usable in each test and later items start at 1.
    LookupTest() { palette->AddItem(Template("Stone")); }
    // Layer -1 searches across the layers; a layer number limits the search to that layer, and one
    // past the end finds nothing.
    BlockLocation Find(Vector3Int pos, int layer = -1, bool visibleOnly = false) {
        return renderer->GetBlockIndex(pos, layer, visibleOnly);
    }
};

const BlockLocation kNotFound{};

}  // namespace

TEST_F(LookupTest, EveryCaseAnswersAlikeInBothModes) {
    // Layers 0, 1 and 2; a position held twice across layers and twice within layer 2.
    VimbleBlock* a = Record(0, {1, 0, 1});
    Record(1, {4, 0, 0});
    Record(2, {1, 0, 1});
    VimbleBlock* c = Record(2, {3, 2, 3});
    Record(2, {3, 2, 3});
    struct Case {
        const char* what;
        Vector3Int pos;
        int layer;
        bool visibleOnly;
        BlockLocation expected;
    };
    // Only cases with a single possible answer belong here, since both modes must agree on them.
    // The duplicated cell (3, 2, 3) therefore appears only with layer 0, where nothing holds it.
    const Case cases[] = {
        {"below height 0", {1, -1, 1}, -1, false, kNotFound},
        {"an empty cell", {2, 0, 2}, -1, false, kNotFound},
        {"a layer past the end", {1, 0, 1}, 5, false, kNotFound},
        {"one layer named", {1, 0, 1}, 2, false, {2, 0, nullptr}},
        {"another layer named", {3, 2, 3}, 0, false, kNotFound},
    };
    for (VimbleRendererMode mode : {VimbleRendererMode::Release, VimbleRendererMode::Develop}) {
        renderer->SetMode(mode);
        // Objects are spawned anew after the mode change, so Develop has colliders to probe for
        // the records added above.
        renderer->ReloadAll(true);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) +
                         (mode == VimbleRendererMode::Release ? ", release" : ", develop"));
            BlockLocation expected = k.expected;
            // The table can't hold record pointers for found cases, so they are looked up here.
            // The map takes the block index first and the layer second: {2, 0} becomes (*map)(0,
            // 2), the first record of layer 2.
            if (expected.layerIndex >= 0 && !expected.block)
                expected.block = (*map)(expected.blockIndex, expected.layerIndex);
            EXPECT_EQ(Find(k.pos, k.layer, k.visibleOnly), expected);
        }
    }
    // In Release mode the first of two in layer order wins; so does the map's order in one layer.
    // (Develop mode takes the first hit the physics world reports.)
    renderer->SetMode(VimbleRendererMode::Release);
    EXPECT_EQ(Find({1, 0, 1}), (BlockLocation{0, 0, a}));
    EXPECT_EQ(Find({3, 2, 3}), (BlockLocation{2, 1, c}));
    EXPECT_EQ(Find({3, 2, 3}, 2), (BlockLocation{2, 1, c}));
}

TEST_F(LookupTest, HiddenLayersInReleaseModeAndInactiveLayerObjectsInDevelopMode) {
    VimbleBlock* b = Record(1, {2, 0, 2});
    (*map)[1]->Visible = false;
    renderer->SetMode(VimbleRendererMode::Release);
    renderer->ReloadAll(true);
    // Hidden layer 1 is skipped both in a search over the layers and when it is named outright;
    // only a lookup with visibleOnly off still reaches its block.
    EXPECT_EQ(Find({2, 0, 2}, -1, true), kNotFound);
    EXPECT_EQ(Find({2, 0, 2}, 1, true), kNotFound);
    EXPECT_EQ(Find({2, 0, 2}, -1, false), (BlockLocation{1, 0, b}));

    // Develop mode reads the layer objects, not the flags: an inactive object takes no part in the
    // physics world at all.
    (*map)[1]->Visible = true;
    renderer->SetMode(VimbleRendererMode::Develop);
    renderer->ReloadAll(true);
    EXPECT_EQ(Find({2, 0, 2}, -1, true), (BlockLocation{1, 0, b}));
    (*map)[1]->Visible = false;  // the flag alone changes nothing here
    EXPECT_EQ(Find({2, 0, 2}, -1, true), (BlockLocation{1, 0, b}));
    // Switching off the layer object takes its colliders out of the probe, so the block is gone
    // even with visibleOnly off.
    renderer->GetLayerTF(1)->object().SetActive(false);
    EXPECT_EQ(Find({2, 0, 2}, -1, false), kNotFound);
}

TEST_F(LookupTest, DevelopProbesAtTheCellCentreUnderTheRootsPlacement) {
    VimbleBlock* near = Record(0, {1, 0, 0});
    Record(0, {3, 0, 0});
    // With this offset and scale, cell x lies at world 10 + 2x: the blocks sit at 12 and 16.
    root->transform().SetLocalPosition({10, 0, 0});
    root->transform().SetLocalScale({2, 2, 2});
    renderer->ReloadAll(true);
    EXPECT_EQ(Find({1, 0, 0}), (BlockLocation{0, 0, near}));
    EXPECT_EQ(Find({2, 0, 0}), kNotFound);  // world (14, 0, 0): between the two blocks' boxes
    // 12 is the near block's world x, but Find takes cells: cell 12 is probed at world 34, where
    // nothing stands.
    EXPECT_EQ(Find({12, 0, 0}), kNotFound);

    // A hit in a layer object the map has no layer for, and a collider outside the renderer, give
    // nothing.
    SceneObject* extra = engine.scene().CreateObject("Extra layer", &root->transform());
    SceneObject* stray = engine.scene().CreateObject("Stray", &extra->transform());
    // Local x 5 under the root lies at world 20, exactly where cell 5 is probed, so the probe does
    // hit this collider and the answer must still be empty.
    stray->transform().SetLocalPosition({5, 0, 0});
    stray->AddComponent<engine::BoxCollider>();
    engine.scene()
        .CreateObject("Elsewhere")
        ->AddComponent<engine::BoxCollider>()
        ->transform()
        .SetPosition({18, 0, 0});
    EXPECT_EQ(Find({5, 0, 0}), kNotFound);
    EXPECT_EQ(Find({4, 0, 0}), kNotFound);
}

TEST_F(LookupTest, DevelopProbesFindTheBlocksWhereverTheRootAndLayersHaveMoved) {
    VimbleBlock* block = Record(0, {1, 0, 0});
    struct Case {
        const char* what;
        // Run inside the loop rather than while the table is built, so each move starts from the
        // reset placement.
        std::function<void()> move;
    };
    const Case cases[] = {
        {"the root moved and scaled",
         [&] {
             root->transform().SetLocalPosition({10, 0, 0});
             root->transform().SetLocalScale({2, 2, 2});
         }},
        {"the root turned",
         [&] {
             root->transform().SetLocalEuler({0, 90, 0});
         }},
        {"the layer object moved",
         [&] {
             renderer->GetLayerTF(0)->SetLocalPosition({0, 3, 0});
         }},
        {"the root moved, then a reload",
         [&] {
             root->transform().SetLocalPosition({-4, 0, 7});
             renderer->ReloadAll(false);
         }},
    };
    renderer->SetMode(VimbleRendererMode::Develop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case's root placement; the reload below then has to bring the layer
        // object back to its own start as well, or the next assertion fails.
        root->transform().SetLocalPosition({0, 0, 0});
        root->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
        root->transform().SetLocalScale({1, 1, 1});
        renderer->ReloadAll(true);
        // Besides checking the start, this makes a lookup happen before the move, so anything
        // remembered from it would show up as a wrong answer afterwards.
        ASSERT_EQ(Find({1, 0, 0}), (BlockLocation{0, 0, block}));
        c.move();
        // A layer object moved three cells up on its own carries its block into the cell three up.
        const bool layerMoved = renderer->GetLayerTF(0)->localPosition() != Vector3(0);
        // Moving the root carries the whole grid along, so the block keeps its cell (1, 0, 0).
        // Moving only the layer object shifts the block within the grid, from y 0 to y 3.
        EXPECT_EQ(Find(layerMoved ? Vector3Int{1, 3, 0} : Vector3Int{1, 0, 0}), (BlockLocation{0, 0, block}));
    }
}

TEST_F(LookupTest, RecordsAndObjectsArePairedOnlyWhenBothExist) {
    for (int i = 0; i < 3; ++i)
        Record(0, {i, 0, 0});
    renderer->ReloadAll(true);
    Record(0, {9, 0, 0});  // a record the renderer has not spawned yet
    // Record 3 exists in the map but has no object, and the pair comes back empty on both sides
    // rather than half filled.
    EXPECT_EQ(renderer->GetBlockAndBlockTF(0, 3), (std::pair<VimbleBlock*, Transform*>{nullptr, nullptr}));
    // The renderer takes layer then block, the map block then layer: (0, 2) and (2, 0) name the
    // same record.
    EXPECT_EQ(renderer->GetBlockAndBlockTF(0, 2),
              (std::pair<VimbleBlock*, Transform*>{(*map)(2, 0), renderer->GetBlockTF(0, 2)}));
    EXPECT_EQ(renderer->GetBlockAndBlockTF(1, 0).first, nullptr);
    EXPECT_EQ(renderer->GetBlockAndBlockTF(0, -1).second, nullptr);

    Transform* block = renderer->GetBlockTF(0, 1);
    // Only the block object's own transform counts: not the layer above it, not a child below it,
    // and not null.
    EXPECT_TRUE(renderer->IsBlockTF(block));
    EXPECT_FALSE(renderer->IsBlockTF(renderer->GetLayerTF(0)));
    SceneObject* inside = engine.scene().CreateObject("Inside", block);
    EXPECT_FALSE(renderer->IsBlockTF(&inside->transform()));
    EXPECT_FALSE(renderer->IsBlockTF(nullptr));
}

TEST_F(LookupTest, RecordsChangedAsValuesMoveTheirAnswersWithThem) {
    struct Case {
        const char* what;
        std::function<void(VimbleLayer&)> edit;
    };
    const Case cases[] = {
        {"copy assignment", [](VimbleLayer& l) { *l.Blocks[0] = *l.Blocks[1]; }},
        {"move assignment", [](VimbleLayer& l) { *l.Blocks[0] = std::move(*l.Blocks[1]); }},
        {"swap", [](VimbleLayer& l) { std::swap(*l.Blocks[0], *l.Blocks[1]); }},
        {"a default record assigned", [](VimbleLayer& l) { *l.Blocks[1] = VimbleBlock(); }},
        {"a fresh record in the place of another",
         [](VimbleLayer& l) {
             // Freeing the old record first may give the new one the same address, so a check that
             // compares pointers alone could miss the change.
             l.Blocks[1].reset();
             l.Blocks[1] = std::make_unique<VimbleBlock>();
         }},
    };
    renderer->SetMode(VimbleRendererMode::Release);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map = std::make_unique<VimbleMap>();
        // The assignment above destroyed the previous map and the renderer holds a plain pointer,
        // so it must get the new map before anything else uses it.
        renderer->SetMap(map.get());
        Record(0, {1, 0, 0});
        Record(0, {3, 2, 2});
        renderer->ReloadAll(true);
        // Asks the cells both records start in as well as the origin, so an answer left behind in
        // an abandoned cell shows up as well as a missing one.
        const Vector3Int cells[] = {{1, 0, 0}, {3, 2, 2}, {0, 0, 0}};
        for (const Vector3Int& cell : cells)
            Find(cell);  // the index is built and current
        // Edits the records directly, without telling the renderer; the next lookup has to notice
        // by itself.
        c.edit(*(*map)[0]);
        for (const Vector3Int& cell : cells)
            EXPECT_EQ(Find(cell), VimbleBlockIndex::LinearWalk(*map, cell, -1, false))
                << "at (" << cell.x << ", " << cell.y << ", " << cell.z << ")";
    }
}

TEST_F(LookupTest, AppendsToOneCellInAnyLayerOrderKeepTheFirstMatchOfEachLayer) {
    // Every layer gets blocks at one cell, in an order that appends behind the chain, into its last
    // layer, into a layer in front of others and into a layer of its own between two.
    const int layers[] = {2, 2, 0, 3, 0, 2, 1, 3, 1, 0};
    for (int l = 0; l < 4; ++l)
        Record(l, {7, 0, 7});  // far off: the layers exist, the cell starts empty
    renderer->SetMode(VimbleRendererMode::Release);
    renderer->ReloadAll(true);
    const Vector3Int cell{1, 1, 1};
    // Gets the index built before the count is read, so the count covers only what the appends
    // cause.
    Find(cell);
    const uint64_t built = renderer->index().builds();
    for (size_t step = 0; step < std::size(layers); ++step) {
        renderer->AddBlock(layers[step], 0, cell, 0);
        // -1 hides nothing, since no layer has that number; 0 to 3 hide one layer each, so a
        // visibleOnly lookup has to pass over it to the next match. The last round leaves layer 3
        // hidden while the next append runs.
        for (int hidden = -1; hidden < 4; ++hidden) {
            for (int l = 0; l < 4; ++l)
                (*map)[l]->Visible = l != hidden;
            for (int layer = -1; layer < 4; ++layer)
                for (bool visibleOnly : {false, true})
                    ASSERT_EQ(Find(cell, layer, visibleOnly),
                              VimbleBlockIndex::LinearWalk(*map, cell, layer, visibleOnly))
                        << "after " << step + 1 << " appends, layer " << layer << ", layer " << hidden
                        << " hidden";
        }
    }
    EXPECT_EQ(renderer->index().builds(), built) << "appends are taken in, not built again";
}

// The index against the walk it replaces, on random maps through random edits of every kind: edits
// through the renderer, through the map's operations, straight into the lists and records, layer
// fixing during a load, reloads.
class RandomEditTest : public LookupTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomEditTest, TheIndexAnswersLikeTheLinearWalkThroughEveryKindOfEdit) {
    SceneObject* fixing = Template("Marker");
    auto* fix = fixing->AddComponent<LayerFixingBlock>();
    fix->SetTargetLayer("Layer 1");
    fix->SetLogMessage(false);
    // The palette now holds items 0 and 1, so edits that draw an item from 0 to 2 sometimes ask
    // for one past its end.
    palette->AddItem(fixing);  // index 1
    // The seed fixes the sequence of draws, so a failing run can be repeated with the same
    // standard library.
    std::mt19937 rng(GetParam());
    // Both ends are included and lo must not exceed hi, which is why callers check for empty lists
    // first.
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Only 5 * 3 * 5 = 75 cells for the 120 starting records, so some cells are certain to be
    // shared.
    const auto randomPos = [&] { return Vector3Int(uniform(0, 4), uniform(0, 2), uniform(0, 4)); };
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < 40; ++i)
            Record(l, randomPos(), uniform(0, 3));
    renderer->SetMode(VimbleRendererMode::Release);
    renderer->ReloadAll(true);

    // With no layers left this gives 0, which names no layer, so users of anyLayer test for null.
    const auto anyLayerIndex = [&] { return uniform(0, std::max(0, map->LayerCount() - 1)); };
    const auto anyLayer = [&]() -> VimbleLayer* { return (*map)[anyLayerIndex()]; };
    // Null when the layer is missing or empty, or when the drawn slot was emptied by an earlier
    // edit.
    const auto anyRecord = [&]() -> VimbleBlock* {
        VimbleLayer* l = anyLayer();
        return l && !l->Blocks.empty() ? l->Blocks[size_t(uniform(0, l->BlockCount() - 1))].get() : nullptr;
    };
    const std::vector<std::function<void()>> edits = {
        [&] { renderer->AddBlock(anyLayerIndex(), uniform(0, 2), randomPos(), 0); },
        [&] { renderer->RemoveBlock(anyLayerIndex(), uniform(0, 30)); },
        [&] { renderer->SetLayerVisible(uniform(0, 3), uniform(0, 1) == 1); },
        [&] {
            if (VimbleLayer* l = anyLayer(); l && !l->Blocks.empty())
                if (VimbleBlock* b = l->Blocks[size_t(uniform(0, l->BlockCount() - 1))].get())
                    b->SetPosition(randomPos());
        },
        [&] {
            if (VimbleLayer* l = anyLayer()) {
                auto b = std::make_unique<VimbleBlock>();
                b->SetPosition(randomPos());
                // The upper bound is the count itself, so the record can also go in at the end.
                l->Blocks.insert(l->Blocks.begin() + uniform(0, l->BlockCount()), std::move(b));
            }
        },
        [&] {
            if (VimbleLayer* l = anyLayer(); l && l->BlockCount() > 1) {
                const auto i = size_t(uniform(0, l->BlockCount() - 1));
                const auto j = size_t(uniform(0, l->BlockCount() - 1));
                // Swaps the owning pointers, not the records: positions stay, but the order that
                // decides between two records in one cell changes.
                std::swap(l->Blocks[i], l->Blocks[j]);
            }
        },
        [&] {
            if (VimbleLayer* l = anyLayer(); l && !l->Blocks.empty())
                l->Blocks[size_t(uniform(0, l->BlockCount() - 1))].reset();
        },
        // Records changed as values, not through their setters.
        [&] {
            VimbleBlock* a = anyRecord();
            VimbleBlock* b = anyRecord();
            // Both draws may give the same record, which makes this a self-assignment.
            if (a && b) *a = *b;
        },
        [&] {
            if (VimbleBlock* a = anyRecord()) {
                VimbleBlock moved;
                moved.SetPosition(randomPos());
                *a = std::move(moved);
            }
        },
        [&] {
            VimbleBlock* a = anyRecord();
            VimbleBlock* b = anyRecord();
            if (a && b) std::swap(*a, *b);
        },
        [&] {
            if (VimbleBlock* a = anyRecord()) *a = VimbleBlock();
        },
        [&] {
            // A fresh record (at the default cell) in the place of another; the old one's memory may
            // be handed to it.
            if (VimbleLayer* l = anyLayer(); l && !l->Blocks.empty()) {
                auto& place = l->Blocks[size_t(uniform(0, l->BlockCount() - 1))];
                place.reset();
                place = std::make_unique<VimbleBlock>();
            }
        },
        [&] { map->SwipeLayer(uniform(0, 3), uniform(0, 3)); },
        [&] {
            // Either number may lie past the last layer; only merging a layer into itself is left
            // out.
            const int from = uniform(0, 3), to = uniform(0, 3);
            if (from != to) map->MergeLayer(from, to);
        },
        [&] { map->RemoveOverlappedBlocks(uniform(-1, 3)); },
        [&] {
            if (map->LayerCount() < 4) map->AddLayer("Layer " + std::to_string(map->LayerCount()));
        },
        [&] {
            if (VimbleLayer* l = anyLayer()) l->Visible = !l->Visible;
        },
        [&] { renderer->ReloadAll(uniform(0, 1) == 1); },
        [&] {
            // Layer-fixing blocks move their records while a Develop load runs.
            renderer->SetMode(VimbleRendererMode::Develop);
            renderer->ReloadAll(true);
            // Lookups are compared in Release mode only, because Develop may pick a different
            // record among several in one cell.
            renderer->SetMode(VimbleRendererMode::Release);
        },
    };
    for (int step = 0; step < 300; ++step) {
        const size_t which = size_t(uniform(0, int(edits.size()) - 1));
        edits[which]();
        // Asks past the edges on purpose: layer 4, x of -1 and 5, and y of 3 lie outside what
        // randomPos can fill. That makes 6 * 2 * 140 = 1680 comparisons after each edit.
        for (int layer = -1; layer <= 4; ++layer)
            for (bool visibleOnly : {false, true})
                for (int x = -1; x <= 5; ++x)
                    for (int y = 0; y <= 3; ++y)
                        for (int z = 0; z <= 4; ++z) {
                            const Vector3Int pos(x, y, z);
                            const BlockLocation want =
                                VimbleBlockIndex::LinearWalk(*map, pos, layer, visibleOnly);
                            const BlockLocation got = Find(pos, layer, visibleOnly);
                            // Stops at the first mismatch; the edit number is the position in the
                            // list above, counted from 0.
                            ASSERT_EQ(got, want) << "step " << step << ", edit " << which << ", pos (" << x
                                                 << ", " << y << ", " << z << "), layer " << layer;
                        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditTest, ::testing::Values(20240611u, 7u, 99991u));

TEST_F(LookupTest, TheIndexIsKeptThroughAdditionsAndRebuiltAfterOtherChanges) {
    Record(0, {0, 0, 0});
    Record(1, {1, 0, 0});
    renderer->SetMode(VimbleRendererMode::Release);
    renderer->ReloadAll(true);
    Find({0, 0, 0});
    const uint64_t built = renderer->index().builds();
    // Layer 0 comes before layer 1, so the new record takes over the answer for a cell the index
    // already knew.
    VimbleBlock* added = renderer->AddBlock(0, 0, {1, 0, 0}, 0);  // in front of layer 1's block
    renderer->SetLayerVisible(1, false);
    EXPECT_EQ(Find({1, 0, 0}), (BlockLocation{0, 1, added}));
    // Neither the append nor the visibility change may cost a rebuild.
    EXPECT_EQ(renderer->index().builds(), built);
    added->SetY(4);  // a record moved outside the renderer
    EXPECT_EQ(Find({1, 4, 0}), (BlockLocation{0, 1, added}));
    // One moved record costs exactly one rebuild, counted after the lookup that needed it.
    EXPECT_EQ(renderer->index().builds(), built + 1);
}
