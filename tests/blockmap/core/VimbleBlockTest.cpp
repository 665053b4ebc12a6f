/*
 * Checks a block's stored ranges, a layer's indexed access and the change log shared by all
 * blocks. Setters take 32-bit values and clamp them into narrower fields. The log records writes
 * that alter how a block is shown, and the deletion of blocks that had been shown. The place where
 * a block was shown belongs to the object itself, so copying or assigning does not carry it along.
 */
#include "blockmap/core/VimbleBlock.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "blockmap/core/VimbleLayer.h"

using namespace VimbleMapEditor::Core;

TEST(VimbleBlock, StartsAtTheOriginWithIndexZero) {
    const VimbleBlock b;
    EXPECT_EQ(b.Position(), Vector3Int(0, 0, 0));
    EXPECT_EQ(b.RotZ(), 0);
    EXPECT_EQ(b.Index(), 0);
    EXPECT_EQ(b.Data(), "");
}

TEST(VimbleBlock, SettersClampIntoTheStoredWidths) {
    struct Case {
        const char* what;
        void (VimbleBlock::*set)(int32_t);
        int32_t (VimbleBlock::*get)() const;
        int32_t written, stored;
    };
    // X and Z hold signed 16 bits, Y unsigned 16 bits and RotZ 0 to 3. Writing 4 to RotZ is what
    // tells clamping from wrapping: wrapped it would be 0, whereas 7 gives 3 either way.
    const Case cases[] = {
        {"X above int16", &VimbleBlock::SetX, &VimbleBlock::X, 40000, 32767},
        {"X below int16", &VimbleBlock::SetX, &VimbleBlock::X, -40000, -32768},
        {"X at the low bound", &VimbleBlock::SetX, &VimbleBlock::X, -32768, -32768},
        {"X extreme", &VimbleBlock::SetX, &VimbleBlock::X, INT_MIN, -32768},
        {"Y negative", &VimbleBlock::SetY, &VimbleBlock::Y, -5, 0},
        {"Y above uint16", &VimbleBlock::SetY, &VimbleBlock::Y, 70000, 65535},
        {"Y inside, above int16", &VimbleBlock::SetY, &VimbleBlock::Y, 40000, 40000},
        {"Z above int16", &VimbleBlock::SetZ, &VimbleBlock::Z, INT_MAX, 32767},
        {"Z below int16", &VimbleBlock::SetZ, &VimbleBlock::Z, -32769, -32768},
        {"RotZ above 3 does not wrap", &VimbleBlock::SetRotZ, &VimbleBlock::RotZ, 7, 3},
        {"RotZ 4", &VimbleBlock::SetRotZ, &VimbleBlock::RotZ, 4, 3},
        {"RotZ negative", &VimbleBlock::SetRotZ, &VimbleBlock::RotZ, -1, 0},
        {"RotZ inside", &VimbleBlock::SetRotZ, &VimbleBlock::RotZ, 2, 2},
        {"Index is not clamped", &VimbleBlock::SetIndex, &VimbleBlock::Index, -77, -77},
    };
    for (const Case& c : cases) {
        VimbleBlock b;
        (b.*c.set)(c.written);
        EXPECT_EQ((b.*c.get)(), c.stored) << c.what;
    }
}

TEST(VimbleBlock, PositionWritesClampEachComponent) {
    VimbleBlock b;
    b.SetPosition({-100000, -1, 5});
    EXPECT_EQ(b.Position(), Vector3Int(-32768, 0, 5));
    // 65535 and -32768 are exactly at their bounds and stay, while 100000 drops to 32767.
    b.SetPosition({100000, 65535, -32768});
    EXPECT_EQ(b.Position(), Vector3Int(32767, 65535, -32768));
}

TEST(VimbleLayer, StartsNamedLayerVisibleAndEmpty) {
    VimbleLayer layer;
    EXPECT_EQ(layer.LayerName, "Layer");
    EXPECT_TRUE(layer.Visible);
    EXPECT_EQ(layer.BlockCount(), 0);
}

TEST(VimbleLayer, IndexingHandsOutTheStoredBlockAndRejectsIndicesOutside) {
    VimbleLayer layer;
    layer.Blocks.push_back(std::make_unique<VimbleBlock>());
    layer.Blocks.push_back(nullptr);
    layer[0]->SetX(4);
    EXPECT_EQ(layer.Blocks[0]->X(), 4);
    // An empty place inside the range gives null; only an index outside throws. With two places, 2
    // is already outside.
    EXPECT_EQ(layer[1], nullptr);
    EXPECT_THROW(layer[2], std::out_of_range);
    EXPECT_THROW(layer[-1], std::out_of_range);
}

TEST(VimbleBlock, TheChangeLogHoldsWritesThatDecideHowABlockIsShownAndShownBlocksThatGo) {
    auto shown = std::make_unique<VimbleBlock>();
    shown->SetShownAt(7);
    VimbleBlock neverShown;
    struct Case {
        const char* what;
        std::function<void()> change;
        const VimbleBlock* block;
        uint32_t shownAt;
        bool gone;
        int logged;
    };
    // Kept as a plain address because the block is deleted by one of the cases. It is compared
    // with the log afterwards and never followed.
    const VimbleBlock* shownRecord = shown.get();
    // The cases share one block and run in this order, so the one that deletes it has to come
    // after those that write to it.
    const Case cases[] = {
        {"an index", [&] { shown->SetIndex(3); }, shownRecord, 7, false, 1},
        {"a rotation", [&] { shown->SetRotZ(2); }, shownRecord, 7, false, 1},
        {"a position, one entry a coordinate",
         [&] {
             shown->SetPosition({1, 2, 3});
         },
         shownRecord, 7, false, 3},
        {"a block no reload has shown", [&] { neverShown.SetX(4); }, &neverShown, VimbleBlock::kNotShown,
         false, 1},
        {"data: not how the block is shown", [&] { shown->SetData("x"); }, nullptr, 0, false, 0},
        {"a shown block deleted", [&] { shown.reset(); }, shownRecord, 7, true, 1},
        {"a block deleted that no reload showed", [&] { std::make_unique<VimbleBlock>().reset(); }, nullptr,
         0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count belongs to the class and goes on from whatever earlier tests logged, so only
        // the difference means anything.
        const uint64_t before = VimbleBlock::Changes();
        c.change();
        ASSERT_EQ(VimbleBlock::Changes() - before, uint64_t(c.logged));
        // When nothing was logged, the newest entry belongs to some earlier change and must not be
        // checked.
        if (c.logged == 0) continue;
        // Entries are numbered from 0, so the newest is at the count minus one. For the position,
        // this looks at the last of its three entries.
        const VimbleBlock::Change& last = VimbleBlock::ChangeAt(VimbleBlock::Changes() - 1);
        EXPECT_EQ(last.block, c.block);
        EXPECT_EQ(last.shownAt, c.shownAt);
        EXPECT_EQ(last.gone, c.gone);
    }
}

TEST(VimbleBlock, WhereABlockWasShownStaysWithTheRecordNotItsContents) {
    VimbleBlock a, b;
    a.SetShownAt(1);
    b.SetShownAt(2);
    const VimbleBlock copy = a;
    // A copy is a new block that nothing has shown yet, whatever its source says.
    EXPECT_EQ(copy.ShownAt(), VimbleBlock::kNotShown);
    b = a;
    // Assignment takes over a's contents, but b keeps its own 2.
    EXPECT_EQ(b.ShownAt(), 2u);
}
