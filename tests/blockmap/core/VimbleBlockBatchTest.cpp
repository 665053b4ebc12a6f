/*
 * Checks blocks that are made in bulk inside a batch's shared storage but owned one by one through
 * ordinary unique pointers. Writers fill separate ranges of places, possibly from several threads,
 * and put each block into the matching slot of the caller's vector. The blocks must outlive the
 * batch, go in any order on any thread, and otherwise behave like blocks made singly.
 */
#include "blockmap/core/VimbleBlockBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

using namespace VimbleMapEditor::Core;

namespace {

// Enough places for several of the batch's storage segments.
constexpr size_t kMany = 5000;

// Fills a vector from several threads, each with its own writer on its own range, so no slot is
// shared. Every field is computed from the place number, which lets a test work out the expected
// values again. writers must not be 0.
std::vector<std::unique_ptr<VimbleBlock>> Made(VimbleBlockBatch& batch, size_t count, size_t writers) {
    std::vector<std::unique_ptr<VimbleBlock>> out(count);
    std::vector<std::thread> threads;
    // Rounded up so that no place is left over: 5000 places for 3 writers give shares of 1667, and
    // the last range, from 3334, is cut to 1666.
    const size_t share = (count + writers - 1) / writers;
    for (size_t w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            const size_t first = std::min(count, w * share), end = std::min(count, first + share);
            VimbleBlockBatch::Writer writer(batch, first, out.data() + first);
            for (size_t i = first; i < end; ++i)
                writer.Put({int(i), int(i % 7), -int(i)}, int(i) * 3, int(i % 4));
        });
    // All writers must be done before the vector is handed out, as they hold references to it and
    // to the batch.
    for (std::thread& t : threads)
        t.join();
    return out;
}

}  // namespace

TEST(VimbleBlockBatch, BlocksMadeByManyWritersHoldTheirFieldsInTheirPlaces) {
    std::vector<std::unique_ptr<VimbleBlock>> blocks;
    {
        VimbleBlockBatch batch(kMany);
        blocks = Made(batch, kMany, 4);
    }  // the batch goes first: its blocks stay
    for (size_t i = 0; i < kMany; ++i) {
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(blocks[i]->Position(), Vector3Int(int(i), int(i % 7), -int(i)));
        EXPECT_EQ(blocks[i]->Index(), int(i) * 3);
        EXPECT_EQ(blocks[i]->RotZ(), int(i % 4));
        EXPECT_EQ(blocks[i]->Data(), "");
    }
}

TEST(VimbleBlockBatch, ValuesAreClampedAsTheSettersClampThem) {
    std::vector<std::unique_ptr<VimbleBlock>> one(1);
    VimbleBlockBatch batch(1);
    // Position and rotation are clamped as by the setters, while the index is stored as given,
    // negative or not.
    VimbleBlockBatch::Writer(batch, 0, one.data()).Put({40000, -3, -40000}, -7, 9);
    EXPECT_EQ(one[0]->Position(), Vector3Int(32767, 0, -32768));
    EXPECT_EQ(one[0]->Index(), -7);
    EXPECT_EQ(one[0]->RotZ(), 3);
}

TEST(VimbleBlockBatch, BlocksGoOneByOneInAnyOrderOnAnyThreadAndEditAsAnyBlock) {
    // The sanitizer build sees the storage freed exactly once, after the last block, and never read
    // after that.
    for (const int order : {0, 1, 2}) {
        SCOPED_TRACE(order);
        std::vector<std::unique_ptr<VimbleBlock>> blocks;
        {
            VimbleBlockBatch batch(kMany);
            blocks = Made(batch, kMany, 3);
        }
        for (auto& b : blocks)
            b->SetData("data that does not fit into the string itself, so that it is allocated");
        // Order 0 frees the blocks as they were made. The shuffle has a fixed seed, so a failure
        // can be repeated.
        if (order == 1) std::reverse(blocks.begin(), blocks.end());
        if (order == 2) std::shuffle(blocks.begin(), blocks.end(), std::mt19937(5));
        // Half here, the rest on another thread; copies are blocks of their own.
        std::vector<VimbleBlock> copies;
        for (size_t i = 0; i < kMany / 2; ++i) {
            // The copy is taken before its source is freed and must keep its own string.
            copies.push_back(*blocks[i]);
            blocks[i].reset();
        }
        std::thread([&] {
            for (size_t i = kMany / 2; i < kMany; ++i)
                blocks[i].reset();
        }).join();
        auto loose = std::make_unique<VimbleBlock>(copies.front());  // made on its own, freed as usual
        EXPECT_EQ(loose->Data(), copies.front().Data());
    }
}

TEST(VimbleBlockBatch, PlacesNeverFilledAreGivenBack) {
    std::vector<std::unique_ptr<VimbleBlock>> blocks(kMany);
    {
        VimbleBlockBatch batch(kMany);
        // Ten places from 100 on are filled, leaving gaps on both sides; the tenth block lands in
        // slot 109 with X 9.
        VimbleBlockBatch::Writer writer(batch, 100, blocks.data() + 100);
        for (int i = 0; i < 10; ++i)
            writer.Put({i, 0, 0}, 0, 0);
    }
    EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(), [](const auto& b) { return b != nullptr; }), 10);
    EXPECT_EQ(blocks[109]->X(), 9);
    blocks.clear();
    VimbleBlockBatch empty(0);  // allocates nothing, frees nothing
    EXPECT_EQ(empty.size(), 0u);
}
