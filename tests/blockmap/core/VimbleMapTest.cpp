/*
 * Tests a map as an ordered list of layers: looking up, adding, removing, swapping and merging
 * them, dropping blocks that share a position, and measuring the result. Layers and blocks are
 * held by pointer and either may be missing, so many cases place a null among them. Lookups and
 * edits with an index that names nothing return null or leave the map unchanged, in contrast to a
 * layer's own index operator, which throws.
 */
#include "blockmap/core/VimbleMap.h"

#include <gtest/gtest.h>

using namespace VimbleMapEditor::Core;

namespace {

VimbleBlock& Add(VimbleLayer& layer, Vector3Int p, int index = 0) {
    auto b = std::make_unique<VimbleBlock>();
    b->SetPosition(p);
    b->SetIndex(index);
    layer.Blocks.push_back(std::move(b));
    // The block lives on the heap and the layer owns it, so the returned reference stays valid
    // when the vector grows or when the pointer moves to another layer. The merge test compares
    // addresses on that basis.
    return *layer.Blocks.back();
}

std::vector<Vector3Int> Positions(const VimbleLayer& layer) {
    std::vector<Vector3Int> out;
    for (const auto& b : layer.Blocks)
        out.push_back(b ? b->Position() : Vector3Int(-1, -1, -1));
    return out;
}

// Three layers named L0, L1, L2.
class ThreeLayers : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"L0", "L1", "L2"})
            map.AddLayer(name);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& l : map.Layers())
            out.push_back(l ? l->LayerName : "(missing)");
        return out;
    }
    VimbleMap map;
};

}  // namespace

TEST(VimbleMap, AddLayerAppendsADefaultLayerAndReturnsTheStoredOne) {
    VimbleMap map;
    VimbleLayer& ground = map.AddLayer("Ground");
    EXPECT_EQ(map.LayerCount(), 1);
    EXPECT_EQ(map[0], &ground);
    EXPECT_EQ(ground.LayerName, "Ground");
    EXPECT_TRUE(ground.Visible);
    EXPECT_EQ(ground.BlockCount(), 0);
    EXPECT_EQ(map.AddLayer("").LayerName, "");  // stored unchanged
}

TEST_F(ThreeLayers, IndexOperatorsGiveNoneForIndicesThatNameNothing) {
    VimbleBlock& b = Add(*map[1], {1, 2, 3});
    EXPECT_EQ(map[-1], nullptr);
    EXPECT_EQ(map[3], nullptr);
    EXPECT_EQ(map(0, 1), &b);  // block first, layer second
    EXPECT_EQ(map(1, 1), nullptr);
    EXPECT_EQ(map(-1, 1), nullptr);
    EXPECT_EQ(map(0, 0), nullptr);
    // Layer 3 does not exist, so the lookup must stop at the layer and not go on to ask it for a
    // block.
    EXPECT_EQ(map(0, 3), nullptr);
}

// An edit with one index outside changes nothing at all: swapping 0 and 5 leaves layer 0 where it
// was. Swapping a layer with itself must not lose it either.
TEST(VimbleMap, RemoveAndSwipeIgnoreIndicesOutside) {
    struct Case {
        const char* what;
        void (*edit)(VimbleMap&);
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"remove middle", [](VimbleMap& m) { m.RemoveLayer(1); }, {"L0", "L2"}},
        {"remove -1", [](VimbleMap& m) { m.RemoveLayer(-1); }, {"L0", "L1", "L2"}},
        {"remove 3", [](VimbleMap& m) { m.RemoveLayer(3); }, {"L0", "L1", "L2"}},
        {"swipe 0 2", [](VimbleMap& m) { m.SwipeLayer(0, 2); }, {"L2", "L1", "L0"}},
        {"swipe 0 5", [](VimbleMap& m) { m.SwipeLayer(0, 5); }, {"L0", "L1", "L2"}},
        {"swipe -1 0", [](VimbleMap& m) { m.SwipeLayer(-1, 0); }, {"L0", "L1", "L2"}},
        {"swipe 1 1", [](VimbleMap& m) { m.SwipeLayer(1, 1); }, {"L0", "L1", "L2"}},
    };
    for (const Case& c : cases) {
        VimbleMap map;
        for (const char* name : {"L0", "L1", "L2"})
            map.AddLayer(name);
        c.edit(map);
        std::vector<std::string> names;
        for (const auto& l : map.Layers())
            names.push_back(l->LayerName);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(ThreeLayers, MergeMovesTheSameBlocksBehindTheTargetsAndRemovesTheSource) {
    VimbleBlock& a = Add(*map[0], {0, 0, 0});
    VimbleBlock& b = Add(*map[2], {1, 0, 0});
    map[2]->Blocks.push_back(nullptr);
    VimbleBlock& c = Add(*map[2], {2, 0, 0});
    map.MergeLayer(2, 0);
    ASSERT_EQ(Names(), (std::vector<std::string>{"L0", "L1"}));
    ASSERT_EQ(map[0]->BlockCount(), 3);  // the missing block is not carried over
    // Addresses are compared, not contents, which proves that the blocks changed owner without
    // being copied. References taken before a merge therefore remain usable afterwards.
    EXPECT_EQ((*map[0])[0], &a);
    EXPECT_EQ((*map[0])[1], &b);
    EXPECT_EQ((*map[0])[2], &c);
}

// Removing source layer 0 moves the target from index 2 to 1, so a caller must not go on using the
// target index it passed in.
TEST_F(ThreeLayers, MergeIntoAHigherLayerShiftsItDown) {
    Add(*map[0], {5, 0, 0});
    map.MergeLayer(0, 2);
    ASSERT_EQ(Names(), (std::vector<std::string>{"L1", "L2"}));
    EXPECT_EQ(map[1]->BlockCount(), 1);
}

TEST_F(ThreeLayers, MergeRefusesIndicesOutsideMissingLayersAndTheSameLayer) {
    Add(*map[1], {0, 0, 0});
    map.MergeLayer(1, 1);
    map.MergeLayer(1, 3);
    map.MergeLayer(-1, 1);
    // Empties the slot but keeps it in the list, so the layer count stays 3 and index 2 is still
    // in range. The two merges that follow meet the missing layer first as target, then as source.
    map.Layers()[2].reset();
    map.MergeLayer(1, 2);
    map.MergeLayer(2, 1);
    EXPECT_EQ(map.LayerCount(), 3);
    EXPECT_EQ(map[1]->BlockCount(), 1);
}

TEST_F(ThreeLayers, RemoveOverlappedBlocksKeepsTheFirstOccurrence) {
    // Layer 0: (1,2,3) twice with another block between; layer 2: (1,2,3) and (9,9,9).
    Add(*map[0], {1, 2, 3}, 10);
    Add(*map[0], {4, 0, 0});
    map[0]->Blocks.push_back(nullptr);
    Add(*map[0], {1, 2, 3}, 11);
    Add(*map[2], {1, 2, 3}, 20);
    Add(*map[2], {9, 9, 9});
    Add(*map[2], {9, 9, 9});

    struct Case {
        int index;
        std::vector<Vector3Int> layer0, layer2;
    };
    const Vector3Int p{1, 2, 3}, q{4, 0, 0}, r{9, 9, 9}, none{-1, -1, -1};
    // A negative index shares one set of seen positions across all layers, so (1, 2, 3) in layer 2
    // goes because layer 0 already has it. With index 2 the set starts empty, and the same block
    // stays while the second (9, 9, 9) goes.
    const Case cases[] = {
        {-1, {p, q}, {r}},                // one set across layers: the lower layer wins
        {-7, {p, q}, {r}},                // any negative index
        {0, {p, q}, {p, r, r}},           // the missing block goes too
        {2, {p, q, none, p}, {p, r}},     // only layer 2, with a set of its own
        {3, {p, q, none, p}, {p, r, r}},  // no such layer
    };
    for (const Case& c : cases) {
        VimbleMap copy;
        for (int l = 0; l < 3; ++l) {
            VimbleLayer& layer = copy.AddLayer("");
            // Blocks are duplicated for each row because the call under test deletes some of them,
            // and the fixture's map must stay whole for the next row.
            for (const auto& b : map[l]->Blocks)
                layer.Blocks.push_back(b ? std::make_unique<VimbleBlock>(*b) : nullptr);
        }
        copy.Layers()[1].reset();  // a missing layer is skipped
        copy.RemoveOverlappedBlocks(c.index);
        EXPECT_EQ(Positions(*copy[0]), c.layer0) << "index " << c.index;
        EXPECT_EQ(Positions(*copy[2]), c.layer2) << "index " << c.index;
        // Index 10 belongs to the first block added at that position and 11 to the second.
        // Positions alone could not show which of the two was kept.
        EXPECT_EQ(copy[0]->Blocks[0]->Index(), 10) << "the first block at (1, 2, 3) stays";
    }
}

// Blocks are centred on position * cell and reach half a cell each way, and the cell at the origin
// counts even without a block. In the third row X runs from -3 to 1 with cell size 2, giving -3 *
// 2 - 1 = -7 and 1 * 2 + 1 = 3. Y starts at -1 although the lowest block is at 1, because the
// origin is included.
TEST(VimbleMap, BoundsAlwaysHoldTheOriginCell) {
    struct Case {
        float cell;
        std::vector<Vector3Int> blocks;
        engine::Vector3 min, max;
    };
    const Case cases[] = {
        {1, {}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {1, {{4, 0, 0}}, {-0.5f, -0.5f, -0.5f}, {4.5f, 0.5f, 0.5f}},
        {2, {{-3, 1, 2}, {1, 5, -1}}, {-7, -1, -3}, {3, 11, 5}},
    };
    for (const Case& c : cases) {
        VimbleMap map;
        VimbleLayer& layer = map.AddLayer("a");
        layer.Visible = false;  // visibility does not matter
        for (const auto& p : c.blocks)
            Add(layer, p);
        layer.Blocks.push_back(nullptr);
        const Bounds b = map.GetMapBounds(c.cell);
        EXPECT_EQ(b.min(), c.min);
        EXPECT_EQ(b.max(), c.max);
    }
}

// Blocks at the same position are counted separately, also across layers, so the total is 1 + 0 +
// 2 = 3. A map without layers gives 0.
TEST(VimbleMap, BlockCountSumsEveryLayer) {
    VimbleMap map;
    EXPECT_EQ(map.GetBlockCount(), 0);
    Add(map.AddLayer("a"), {0, 0, 0});
    map.AddLayer("b");
    VimbleLayer& c = map.AddLayer("c");
    Add(c, {0, 0, 0});
    Add(c, {0, 0, 0});
    EXPECT_EQ(map.GetBlockCount(), 3);
}
