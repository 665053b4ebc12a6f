#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "GeneratorTestSupport.h"
#include "blockmap/core/GroundSmoother.h"
#include "engine/core/Random.h"

using namespace generator_test;

namespace {

// A generator that runs only the ground stage, with one smoothing pass of radius 1 (the cell and its
// four neighbours), on an 8 × 8 or larger map.
std::unique_ptr<VimbleMap> Ground(VimbleGenerator& gen) {
    gen.SetUseGround(true);
    auto map = EmptyRunMap();
    gen.Generate_Ground(map.get(), {});
    return map;
}

void OnePassOfRadiusOne(VimbleGenerator& gen, int lo, int hi) {
    gen.SetGround_Iteration(1);
    gen.SetGround_IterationRadius(1.0f);
    gen.SetGround_MinHeight(lo);
    gen.SetGround_MaxHeight(hi);
}

}  // namespace

TEST(GroundStage, AFlatSeedStaysFlatWhateverTheHeights) {
    struct Case {
        uint8_t fill;
        int lo, hi;
    };
    for (const Case c : {Case{7, -1, 8}, Case{7, 20, 30}, Case{3, -128, -100}, Case{0, -1, 8}}) {
        VimbleGenerator gen;
        Prepare(gen, 8, 10, c.fill);
        gen.SetGround_MinHeight(c.lo);
        gen.SetGround_MaxHeight(c.hi);
        const auto map = Ground(gen);
        EXPECT_EQ(map->GetBlockCount(), 80 * c.fill) << "fill " << int(c.fill);
        for (const auto& column : Heights(*(*map)[0], 8, 10))
            for (int h : column)
                EXPECT_EQ(h, c.fill);
    }
}

TEST(GroundStage, HeightsSpreadBetweenTheLowestAndHighestLevel) {
    // Two peaks of 255 two cells apart on a zero field. After one pass of radius 1 the cell between
    // them holds 102 (the top), the peaks and their outer neighbours 51 (exactly half), the rest 0.
    struct Case {
        int lo, hi;
        int top, half, floor;
    };
    const Case cases[] = {
        {0, 5, 5, 2, 0},   // 2.5 rounds to the even 2
        {0, 7, 7, 4, 0},   // 3.5 rounds to the even 4
        {7, 0, 7, 4, 0},   // a reversed pair is swapped
        {-4, 6, 6, 1, 0},  // the lowest columns get no blocks: holes for water
        {2, 8, 8, 5, 2},   // the lowest column gets exactly lo blocks
        {-8, 0, 0, 0, 0},  // no level above 0: no ground
        {-8, -2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VimbleGenerator gen;
        Prepare(gen, 9, 9);
        SetSeedByte(gen, 4, 3, 255);
        SetSeedByte(gen, 4, 5, 255);
        OnePassOfRadiusOne(gen, c.lo, c.hi);
        const auto h = Heights(*(*Ground(gen))[0], 9, 9);
        EXPECT_EQ(h[4][4], c.top) << c.lo << ".." << c.hi;
        for (const auto& [x, z] : {std::pair{4, 3}, {4, 5}, {4, 2}, {4, 6}, {3, 3}, {5, 5}})
            EXPECT_EQ(h[x][z], c.half) << x << "," << z;
        EXPECT_EQ(h[3][4], c.floor);  // next to the top cell, but no peak in reach
        EXPECT_EQ(h[0][0], c.floor);
        EXPECT_EQ(h[8][8], c.floor);
    }
}

TEST(GroundStage, IslandAndBasinBordersShapeTheEdges) {
    // 16 × 16 of 200 with a 3-cell band; one pass of radius 1. Row z = 8 from x = 0 to 15.
    struct Case {
        GroundStyle style;
        std::vector<int> row;
    };
    const Case cases[] = {
        {GroundStyle::Mainland, std::vector<int>(16, 200)},  // flat: left as it is
        {GroundStyle::Island, {0, 0, 2, 8, 10, 10, 10, 10, 10, 10, 10, 10, 8, 2, 0, 0}},
        {GroundStyle::Basin, {10, 10, 8, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 8, 10, 10}},
    };
    for (const Case& c : cases) {
        VimbleGenerator gen;
        Prepare(gen, 16, 16, 200);
        gen.SetGround_Style(c.style);
        gen.SetGround_Edge(3);
        OnePassOfRadiusOne(gen, 0, 10);
        const auto h = Heights(*(*Ground(gen))[0], 16, 16);
        std::vector<int> row, column;
        for (int i = 0; i < 16; ++i) {
            row.push_back(h[static_cast<size_t>(i)][8]);
            column.push_back(h[8][static_cast<size_t>(i)]);
        }
        EXPECT_EQ(row, c.row) << static_cast<int>(c.style);
        EXPECT_EQ(column, c.row) << static_cast<int>(c.style);
    }
}

TEST(GroundStage, TheBandNeverCoversTheMiddle) {
    // An 8 × 8 island with a far too wide edge keeps a band of 3: the middle 2 × 2 cells stay land.
    // After one pass of radius 1 they hold 120 (the top), their 8 outer neighbours 40, the rest 0.
    VimbleGenerator gen;
    Prepare(gen, 8, 8, 200);
    gen.SetGround_Style(GroundStyle::Island);
    gen.SetGround_Edge(100);
    OnePassOfRadiusOne(gen, 0, 10);
    const auto h = Heights(*(*Ground(gen))[0], 8, 8);
    int total = 0;
    for (const auto& column : h)
        for (int v : column)
            total += v;
    EXPECT_EQ(h[3][3], 10);
    EXPECT_EQ(h[4][4], 10);
    EXPECT_EQ(h[2][3], 3);
    EXPECT_EQ(h[4][5], 3);
    EXPECT_EQ(h[2][2], 0);
    EXPECT_EQ(total, 4 * 10 + 8 * 3);
}

TEST(GroundStage, BlocksRunColumnByColumnFromTheBottomWithTheColumnsRotation) {
    VimbleGenerator gen;
    Prepare(gen, 8, 8, 2);
    SetSeedByte(gen, 0, 1, 183);  // 183 & 3 = 3
    gen.SetGround_Iteration(1);
    gen.SetGround_IterationRadius(16.0f);  // every cell sees the whole grid: nearly flat, but not quite
    gen.SetGround_MinHeight(1);
    gen.SetGround_MaxHeight(3);
    gen.SetGround_RotateTemplate(true);
    auto map = Ground(gen);
    const VimbleLayer& layer = *(*map)[0];
    ASSERT_GT(layer.BlockCount(), 0);
    std::tuple<int, int, int> previous{-1, -1, -1};
    for (const auto& b : layer.Blocks) {
        const std::tuple<int, int, int> key{b->X(), b->Z(), b->Y()};
        EXPECT_LT(previous, key);  // x, then z, then y upwards
        previous = key;
        EXPECT_EQ(b->RotZ(), b->X() == 0 && b->Z() == 1 ? 3 : 2);
        EXPECT_EQ(b->Data(), "");
    }
    gen.SetGround_RotateTemplate(false);
    map = Ground(gen);
    for (const auto& b : (*map)[0]->Blocks)
        EXPECT_EQ(b->RotZ(), 0);
}

TEST(GroundStage, TemplatesFollowTheAbsoluteLevelAgainstTheTopHeight) {
    struct Case {
        std::vector<int32_t> templates;
        int hi;
        uint8_t fill;  // a flat field keeps this many levels
        std::vector<int32_t> byLevel;
    };
    const Case cases[] = {
        {{10, 11, 12}, 8, 8, {10, 10, 10, 11, 11, 12, 12, 12}},
        {{10, 11, 12}, 8, 10, {10, 10, 10, 11, 11, 12, 12, 12, 12, 12}},  // above the top: the last
        {{10, 11, 12}, 1, 4, {10, 10, 10, 10}},                           // hi − 1 = 0: always the first
        {{10, 11, 12}, -3, 3, {10, 10, 10}},                              // a negative top: the first
        {{42}, 8, 5, {42, 42, 42, 42, 42}},
    };
    for (const Case& c : cases) {
        VimbleGenerator gen;
        Prepare(gen, 8, 8, c.fill);
        gen.Ground_Templates() = c.templates;
        gen.SetGround_MinHeight(-5);
        gen.SetGround_MaxHeight(c.hi);
        const auto map = Ground(gen);
        std::vector<int32_t> column;
        for (const auto& b : (*map)[0]->Blocks)
            if (b->X() == 3 && b->Z() == 3) column.push_back(b->Index());
        EXPECT_EQ(column, c.byLevel) << "hi " << c.hi;
    }
}

TEST(GroundStage, DoesNothingWhenOffOrWithoutTemplates) {
    VimbleGenerator gen;
    Prepare(gen, 8, 8, 5);
    std::vector<float> reported;
    auto map = EmptyRunMap();
    gen.Generate_Ground(map.get(), [&](float v) { reported.push_back(v); });  // switched off
    gen.SetUseGround(true);
    gen.Ground_Templates().clear();
    gen.Generate_Ground(map.get(), [&](float v) { reported.push_back(v); });
    gen.Generate_Ground(nullptr, [&](float v) { reported.push_back(v); });
    EXPECT_EQ(map->GetBlockCount(), 0);
    EXPECT_TRUE(reported.empty());
}

// --- the fast smoothing path ------------------------------------------------------------------

namespace {

std::vector<float> ReferencePasses(std::vector<float> a, int w, int d, float radius, int passes) {
    std::vector<float> b(a.size());
    for (int k = 0; k < passes; ++k) {
        for (int x = 0; x < w; ++x)
            for (int z = 0; z < d; ++z)
                b[static_cast<size_t>(x * d + z)] = VimbleGenerator::GetIteration(x, z, w, d, radius, a);
        a.swap(b);
    }
    return a;
}

}  // namespace

TEST(GroundSmoother, EqualsTheStraightforwardSumBitForBit) {
    struct Case {
        int w, d;
        float radius;
        int passes, threads;
    };
    const Case cases[] = {
        {8, 8, 1.0f, 3, 1},     {8, 8, 16.0f, 2, 1},     {13, 29, 2.2f, 3, 4}, {29, 13, 3.3f, 2, 0},
        {64, 64, 4.0f, 4, 0},   {40, 50, 7.9f, 2, 3},    {33, 9, 1.5f, 5, 2},  {128, 37, 5.75f, 1, 6},
        {17, 100, 16.0f, 1, 5}, {100, 17, 12.34f, 2, 7},
    };
    std::mt19937 rng(1234);
    for (const Case& c : cases) {
        std::vector<float> grid(static_cast<size_t>(c.w * c.d));
        // Bytes with an island band, as the stage fills them.
        for (int x = 0; x < c.w; ++x)
            for (int z = 0; z < c.d; ++z)
                grid[static_cast<size_t>(x * c.d + z)] =
                    (x < 2 || z < 2 || x >= c.w - 2 || z >= c.d - 2) ? 0.0f : static_cast<float>(rng() % 256);
        const std::vector<float> expected = ReferencePasses(grid, c.w, c.d, c.radius, c.passes);
        // Every kernel this processor runs, not only the one it picks.
        for (const GroundSmoother::Kernel kernel : GroundSmoother::SupportedKernels()) {
            std::vector<float> smoothed = grid;
            std::vector<int> seen;
            GroundSmoother(c.w, c.d, c.radius, kernel).Smooth(smoothed, c.passes, c.threads, [&](int k) {
                seen.push_back(k);
            });
            ASSERT_EQ(smoothed.size(), expected.size());
            EXPECT_EQ(std::memcmp(smoothed.data(), expected.data(), smoothed.size() * sizeof(float)), 0)
                << GroundSmoother::KernelName(kernel) << ", " << c.w << "x" << c.d << " radius " << c.radius
                << " passes " << c.passes;
            EXPECT_EQ(seen, [&] {
                std::vector<int> all(static_cast<size_t>(c.passes));
                for (int k = 0; k < c.passes; ++k)
                    all[static_cast<size_t>(k)] = k;
                return all;
            }()) << GroundSmoother::KernelName(kernel);
        }
    }
}

TEST(GroundSmoother, CountsTheAdditionsOfTheStraightforwardSum) {
    // Radius 1 is the cell and its four neighbours; on 8 × 8 the 4 corners see 3 cells, the other
    // 24 border cells 4, the 36 inner cells 5.
    const GroundSmoother s(8, 8, 1.0f);
    EXPECT_EQ(s.DiscSize(), 5);
    EXPECT_EQ(s.AdditionsPerPass(), 4 * 3 + 24 * 4 + 36 * 5);
}

TEST(GroundStage, FastAndReferencePathsMakeTheSameMap) {
    for (const GroundStyle style : {GroundStyle::Mainland, GroundStyle::Island, GroundStyle::Basin}) {
        VimbleGenerator fast, reference;
        for (VimbleGenerator* g : {&fast, &reference}) {
            g->SetSizeX(48);
            g->SetSizeY(40);
            g->SetGround_Style(style);
            g->SetGround_IterationRadius(3.7f);
            g->SetGround_Iteration(3);
            g->SetGround_MaxHeight(12);
            g->Items().emplace_back();
        }
        engine::Random::Seed(11);
        fast.CalculateSeed();
        reference.SetSeed(fast.Seed());
        reference.SetSmoothingPath(VimbleGenerator::SmoothingPath::Reference);
        const auto a = fast.Generate();
        const auto b = reference.Generate();
        ASSERT_EQ(a->GetBlockCount(), b->GetBlockCount());
        for (int l = 0; l < 3; ++l)
            for (int i = 0; i < (*a)[l]->BlockCount(); ++i) {
                ASSERT_EQ((*a)(i, l)->Position(), (*b)(i, l)->Position());
                ASSERT_EQ((*a)(i, l)->Index(), (*b)(i, l)->Index());
            }
    }
}
