/*
 * Checks the generator's water and item stages, first on small hand-built maps and then on whole
 * generated ones. Layer 0 of a map holds ground, layer 1 water and layer 2 items; water fills what
 * ground leaves empty and items are placed by looking at both, so the stages have to run in that
 * order. The item stage reseeds the global random source for each rule and column, which lets the
 * tests repeat its draws from known numbers. The last test compares it with a plain second
 * implementation, block by block and down to the final random state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "GeneratorTestSupport.h"
#include "engine/core/Random.h"

using namespace generator_test;

namespace {

// A block reduced to comparable values. Vectors of these are compared whole, so the order in which
// blocks were placed counts too.
struct Placed {
    int x, y, z, index, rot;
    bool operator==(const Placed&) const = default;
};

// Every block is dereferenced, so the layer must not contain missing ones.
std::vector<Placed> Blocks(const VimbleLayer& layer) {
    std::vector<Placed> out;
    for (const auto& b : layer.Blocks)
        out.push_back({b->X(), b->Y(), b->Z(), b->Index(), b->RotZ()});
    return out;
}

// The default of 100 percent takes chance out of the decision, so tests that don't set a
// probability depend only on location and height.
ItemData Rule(LocationType location, int probability = 100, std::vector<int32_t> templates = {0}) {
    ItemData r;
    r.SetLocation(location);
    r.SetProbability(probability);
    r.Templates() = std::move(templates);
    return r;
}

// An 8 × 8 generator with a hand-built map: ground stacks of the given heights (row z = 0 only,
// x = 0 … 7; every other column has none) and water up to `water`.
struct Fixture {
    VimbleGenerator gen;
    // The stages write into layers that already exist, so the map starts with its layers in place
    // and empty.
    std::unique_ptr<VimbleMap> map = EmptyRunMap();

    // The seed bytes come first, then ground, then water, because the water stage floods only the
    // cells that ground left empty. The row may have at most eight entries, one per x.
    Fixture(std::vector<int> row, int water, uint8_t seedFill = 0) {
        Prepare(gen, 8, 8, seedFill);
        // Indexed by x first and z second, so setting heights[x][0] fills only the row z = 0.
        std::vector<std::vector<int>> heights(8, std::vector<int>(8, 0));
        for (size_t x = 0; x < row.size(); ++x)
            heights[x][0] = row[x];
        StackGround(*map, heights);
        // At height 0 the water stage is neither switched on nor run, and layer 1 stays empty.
        if (water > 0) {
            gen.SetUseWater(true);
            gen.SetWater_Height(water);
            gen.Generate_Water(map.get(), {});
        }
    }
    // Replaces the rule list, runs the item stage and returns layer 2 of this fixture's own map.
    // The reference is valid only while the fixture lives.
    const VimbleLayer& Items(std::vector<ItemData> rules) {
        gen.SetUseItem(true);
        gen.Items() = std::move(rules);
        gen.Generate_Item(map.get(), {});
        return *(*map)[2];
    }
};

}  // namespace

// --- water ------------------------------------------------------------------------------------

TEST(WaterStage, FloodsEveryEmptyCellBelowTheWaterLevel) {
    struct Case {
        int height;
        int groundOfColumn0;
        std::vector<int> levelsOfColumn0;  // water levels in column (0, 0)
        size_t total;                      // water blocks on the map
    };
    // Water up to 5 over ground of height 3 fills levels 3 and 4 of that column and five levels in
    // each of the 63 others: 63 * 5 + 2 = 317. Ground as high as the water or higher leaves its
    // column dry, which is where the totals of 63 and 63 * 5 come from.
    const Case cases[] = {
        {0, 0, {}, 0}, {1, 0, {0}, 64}, {1, 2, {}, 63}, {5, 3, {3, 4}, 63 * 5 + 2}, {5, 6, {}, 63 * 5},
    };
    for (const Case& c : cases) {
        Fixture f({c.groundOfColumn0}, c.height);
        const auto columns = Columns(*(*f.map)[1]);
        // A column without water has no entry in the table, which the next check treats as an
        // empty list of levels.
        const auto it = columns.find({0, 0});
        EXPECT_EQ(it == columns.end() ? std::vector<int>{} : it->second, c.levelsOfColumn0)
            << "height " << c.height;
        EXPECT_EQ(static_cast<size_t>((*f.map)[1]->BlockCount()), c.total) << "height " << c.height;
    }
}

TEST(WaterStage, TemplatesFollowTheLevelAndRotationTheColumn) {
    struct Case {
        std::vector<int32_t> templates;
        int height;
        std::vector<int32_t> byLevel;
    };
    // The templates are spread from the bottom up over the water's height. Two templates over five
    // levels split into two and three, with the larger share going to the upper one; a single
    // level takes the first template, and a single template covers every level.
    const Case cases[] = {
        {{20, 21}, 5, {20, 20, 21, 21, 21}},
        {{20, 21, 22}, 1, {20}},
        {{20, 21, 22}, 3, {20, 21, 22}},
        {{7}, 4, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        VimbleGenerator gen;
        // Every cell gets the same seed byte, and the low two bits give a rotation from 0 to 3, so
        // all the water blocks must agree.
        Prepare(gen, 8, 8, 6);  // 6 & 3 = 2
        gen.SetUseWater(true);
        gen.SetWater_Height(c.height);
        gen.Water_Templates() = c.templates;
        auto map = EmptyRunMap();
        gen.Generate_Water(map.get(), {});
        std::vector<int32_t> column;
        for (const auto& b : (*map)[1]->Blocks) {
            // The indices are collected in stored order, so the comparison also requires a
            // column's blocks to be stored from the bottom up.
            if (b->X() == 2 && b->Z() == 5) column.push_back(b->Index());
            EXPECT_EQ(b->RotZ(), 2);
        }
        EXPECT_EQ(column, c.byLevel);
    }
    VimbleGenerator gen;
    // 7 & 3 is 3, so a rotation of 0 can come only from the switch below and not from the seed
    // byte.
    Prepare(gen, 8, 8, 7);
    gen.SetUseWater(true);
    gen.SetWater_RotateTemplate(false);
    auto map = EmptyRunMap();
    gen.Generate_Water(map.get(), {});
    for (const auto& b : (*map)[1]->Blocks)
        EXPECT_EQ(b->RotZ(), 0);
}

TEST(WaterStage, DoesNothingWhenOffOrWithoutTemplates) {
    Fixture f({}, 0);
    std::vector<float> reported;
    // The first run has water switched off; the second has it on but without templates. Neither
    // may place a block or report progress.
    f.gen.Generate_Water(f.map.get(), [&](float v) { reported.push_back(v); });
    f.gen.SetUseWater(true);
    f.gen.Water_Templates().clear();
    f.gen.Generate_Water(f.map.get(), [&](float v) { reported.push_back(v); });
    EXPECT_EQ((*f.map)[1]->BlockCount(), 0);
    EXPECT_TRUE(reported.empty());
}

// --- items ------------------------------------------------------------------------------------

TEST(ItemStage, OnGroundAndOnWaterPutOneItemOnTopOfEachColumn) {
    // Row z = 0: ground of heights 3, 0, 5, 1; water up to 2 floods columns 1 and 3 (and all others).
    struct Case {
        LocationType location;
        std::set<std::tuple<int, int, int>> expected;  // restricted to row z = 0, x < 4
    };
    // Column 0 has ground at levels 0 to 2, so its item stands at 3. In column 3, ground fills
    // level 0 and water level 1, so an item in water goes to 1 and one on water to 2. A flag
    // applies only when all of its bits are set: 3 contains OnGround's 2, while 1 contains no
    // flag.
    const Case cases[] = {
        {LocationType::OnGround, {{0, 3, 0}, {2, 5, 0}}},
        {LocationType::OnWater, {{1, 2, 0}, {3, 2, 0}}},
        {LocationType::InWater, {{1, 0, 0}, {1, 1, 0}, {3, 1, 0}}},
        {LocationType::OnGround | LocationType::OnWater, {{0, 3, 0}, {1, 2, 0}, {2, 5, 0}, {3, 2, 0}}},
        {LocationType::None, {}},
        {static_cast<LocationType>(1), {}},                      // no named flag
        {static_cast<LocationType>(3), {{0, 3, 0}, {2, 5, 0}}},  // holds all bits of OnGround
    };
    for (const Case& c : cases) {
        Fixture f({3, 0, 5, 1}, 2);
        std::set<std::tuple<int, int, int>> got;
        // Columns 4 to 7 and the other rows are flooded as well and would add items in the water
        // cases, so they are left out.
        for (const Placed& p : Blocks(f.Items({Rule(c.location)})))
            if (p.z == 0 && p.x < 4) got.insert({p.x, p.y, p.z});
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.location);
    }
}

TEST(ItemStage, InGroundTakesEveryGroundCellOnceUnlessOverlapIsAllowed) {
    Fixture f({3, 0, 2}, 0);
    ItemData second = Rule(LocationType::InGround, 100, {9});
    // Columns of height 3 and 2 give five ground cells. The first rule fills them all, and without
    // overlap the second finds none left.
    const VimbleLayer& items = f.Items({Rule(LocationType::InGround), second});
    EXPECT_EQ(items.BlockCount(), 5);  // the second rule finds every cell taken

    Fixture g({3, 0, 2}, 0);
    second.SetAllowOverlap(true);
    const auto placed = Blocks(g.Items({Rule(LocationType::InGround), second}));
    ASSERT_EQ(placed.size(), 10u);
    // Rules run in list order, so the second rule's five blocks follow the first rule's five.
    for (size_t i = 5; i < 10; ++i)
        EXPECT_EQ(placed[i].index, 9);
}

TEST(ItemStage, OnlyGroundAndWaterCellsCarryItems) {
    // A column with ground at levels 0 and 3: the hole at 1 and 2 lies inside the column's range.
    struct Case {
        ItemData first;
        std::set<int> secondRuleLevels;  // where an OnGround rule with overlap then places in (0, 0)
    };
    const Case cases[] = {
        // An item standing in empty space at level 1 carries nothing: level 2 stays free.
        {Rule(LocationType::OnGround), {1, 4}},
        // An item inside ground still counts as ground below.
        {Rule(LocationType::InGround), {1, 4}},
    };
    for (const Case& c : cases) {
        Fixture f({}, 0);
        for (int y : {0, 3}) {
            // One height per column cannot describe a hole, so the two ground blocks are added by
            // hand. X and Z keep their defaults, which puts both in column (0, 0).
            auto b = std::make_unique<VimbleBlock>();
            b->SetY(y);
            (*f.map)[0]->Blocks.push_back(std::move(b));
        }
        ItemData second = Rule(LocationType::OnGround, 100, {5});
        // With overlap allowed, the second rule may also use levels 1 and 4 after the first rule
        // has put items there, so what limits it is the cell below.
        second.SetAllowOverlap(true);
        std::set<int> levels;
        for (const Placed& p : Blocks(f.Items({c.first, second})))
            if (p.index == 5) levels.insert(p.y);
        EXPECT_EQ(levels, c.secondRuleLevels);
    }
}

TEST(ItemStage, HeightLimitsAndZeroChanceSkipRules) {
    struct Case {
        int probability, minHeight, maxHeight;
        size_t expected;
    };
    // Items would stand at level 3 on the short column and at 5 on the tall one. Both limits are
    // inclusive: a maximum of 3 still admits the item at 3, while a minimum of 4 leaves only the
    // one at 5.
    const Case cases[] = {
        {100, 0, 128, 2}, {0, 0, 128, 0}, {100, 4, 2, 0},  // min above max
        {100, 4, 128, 1},                                  // only the top of the tall column
        {100, 0, 3, 1},                                    // only the top of the short one
    };
    for (const Case& c : cases) {
        Fixture f({3, 5}, 0);
        ItemData r = Rule(LocationType::OnGround, c.probability);
        r.SetMinHeight(c.minHeight);
        r.SetMaxHeight(c.maxHeight);
        EXPECT_EQ(static_cast<size_t>(f.Items({r}).BlockCount()), c.expected)
            << c.probability << " " << c.minHeight << ".." << c.maxHeight;
    }
}

TEST(ItemStage, SkippedRulesDrawNothing) {
    Fixture f({3, 5}, 0);
    // Seeded after the fixture is built, so that only the item stage lies between the two states
    // compared.
    engine::Random::Seed(77);
    const auto before = engine::Random::GetState();
    // One rule has no chance and the other no templates. Both must be passed over before the
    // random source is reseeded or drawn from, since either would change its state.
    f.Items({Rule(LocationType::OnGround, 0), Rule(LocationType::OnGround, 100, {})});
    EXPECT_EQ(engine::Random::GetState(), before);
}

TEST(ItemStage, EachColumnDrawsFromItsRuleSeedAndSeedByte) {
    // The record defaults at list index 0 give (0 + 1 + 2 + 0 + 128)²; the only column with ground
    // has seed byte 10, so the source is seeded with 131² + 10² there.
    Fixture f({}, 0);
    {
        auto b = std::make_unique<VimbleBlock>();
        b->SetPosition({7, 0, 7});
        (*f.map)[0]->Blocks.push_back(std::move(b));
    }
    SetSeedByte(f.gen, 7, 7, 10);
    ItemData rule;  // 25 percent
    f.Items({rule});
    engine::Random::Seed(131 * 131 + 100);
    // The first draw after seeding decides whether the column gets an item.
    const float q = engine::Random::Unit();
    engine::Random::Unit();
    EXPECT_EQ(engine::Random::GetState(), [] {
        engine::Random::Seed(131 * 131 + 100);
        engine::Random::Unit();
        engine::Random::Unit();
        return engine::Random::GetState();
    }());
    // The draw is scaled to percent and must fall below the rule's 25: 0.2 gives 20 and places the
    // item, 0.3 gives 30 and does not.
    EXPECT_EQ((*f.map)[2]->BlockCount(), q * 100.0f < 25.0f ? 1 : 0);
}

TEST(ItemStage, TheSecondDrawPicksTheTemplateAndTheSeedByteTheRotation) {
    const std::vector<int32_t> templates = {100, 101, 102, 103, 104};
    // The bytes cover all four rotations: 77 & 3 is 1, 254 & 3 is 2 and 183 & 3 is 3. The fixture
    // gives the byte to every cell, so all eight columns have to agree.
    for (uint8_t byte : {0, 1, 2, 3, 6, 77, 183, 254}) {
        Fixture f({2, 2, 2, 2, 2, 2, 2, 2}, 0, byte);
        ItemData r = Rule(LocationType::OnGround, 100, templates);
        r.SetRotateTemplate(true);
        const auto placed = Blocks(f.Items({r}));
        ASSERT_EQ(placed.size(), 8u);
        // List index 0, five templates, location value 2 and the height limits 0 and 128 add up to
        // 135. Squared that is 18225, and byte 3 makes the seed 18225 + 9 = 18234.
        const int32_t seedBase = (0 + 5 + 2 + 0 + 128) * (0 + 5 + 2 + 0 + 128);
        engine::Random::Seed(seedBase + byte * byte);
        // The first draw belongs to the chance. It is taken even at 100 percent, so it has to be
        // consumed here before the draw that picks the template.
        engine::Random::Unit();
        const float w = engine::Random::Unit();
        for (const Placed& p : placed) {
            // A draw of 0.5 gives 0.5 * 5 = 2.5, so template 2, which is 102.
            EXPECT_EQ(p.index, templates[static_cast<size_t>(std::floor(w * 5.0f))]) << int(byte);
            EXPECT_EQ(p.rot, byte & 3);
        }
    }
}

TEST(ItemStage, TheRulesPositionEntersItsDecision) {
    // 64 columns with different seed bytes; the same 50 percent rule keeps the same columns when it
    // is first twice, and other columns when it is second.
    const auto placedColumns = [](std::vector<ItemData> rules) {
        Fixture f({}, 0);
        std::vector<std::vector<int>> heights(8, std::vector<int>(8, 1));
        StackGround(*f.map, heights);
        // The bytes run from 0 to 189 in steps of 3, so they fit in a byte and no two columns
        // share a seed.
        for (int i = 0; i < 64; ++i)
            SetSeedByte(f.gen, i % 8, i / 8, static_cast<uint8_t>(i * 3));
        std::set<std::pair<int, int>> columns;
        // Only blocks with index 1 count, which keeps the other rule's blocks (index 2) out of the
        // comparison.
        for (const Placed& p : Blocks(f.Items(std::move(rules))))
            if (p.index == 1) columns.insert({p.x, p.z});
        return columns;
    };
    const ItemData half = Rule(LocationType::OnGround, 50, {1});
    // This rule fills ground cells and leaves the cells above them free, so it takes no place from
    // the half rule. What changes for that rule is its list index, which raises its seed sum from
    // 131 to 132.
    const ItemData elsewhere = Rule(LocationType::InGround, 100, {2});
    const auto first = placedColumns({half});
    EXPECT_EQ(placedColumns({half}), first);
    // About 32 of the 64 columns are expected. The wide bounds only rule out a decision that keeps
    // almost all or almost none.
    EXPECT_GT(first.size(), 10u);
    EXPECT_LT(first.size(), 54u);
    EXPECT_NE(placedColumns({elsewhere, half}), first);
}

TEST(ItemStage, ColumnsWithTheSameSeedByteDecideAlike) {
    for (int probability : {10, 50, 90}) {
        Fixture f({1, 1, 1, 1, 1, 1, 1, 1}, 0, 42);
        const auto placed = Blocks(f.Items({Rule(LocationType::OnGround, probability, {0, 1, 2})}));
        // The same byte gives the same seed and so the same two draws: the eight columns either
        // all get an item or all stay bare, and their templates match.
        EXPECT_TRUE(placed.empty() || placed.size() == 8u) << probability;
        for (const Placed& p : placed)
            EXPECT_EQ(p.index, placed[0].index);
    }
}

// --- against the stage as written down --------------------------------------------------------

namespace {

// The item stage with ordinary ordered maps for its tables, step by step as specified.
std::vector<Placed> WrittenDownItems(VimbleGenerator& gen, const VimbleMap& map) {
    // Cell codes: 0 is empty, 1 ground, 2 water, 3 an item in ground, 4 an item in water, 5 an
    // item in otherwise empty space. heightMap keeps the lowest and highest level of ground or
    // water in each column.
    std::map<std::tuple<int, int, int>, int> blockMap;
    std::map<std::pair<int, int>, std::pair<int, int>> heightMap;
    const auto add = [&](int code, const VimbleBlock& b) {
        // The first block in a cell wins. Ground is added before water, so a cell with both counts
        // as ground, and the later block does not touch the height range either.
        if (!blockMap.emplace(std::tuple{b.X(), b.Y(), b.Z()}, code).second) return;
        auto [it, fresh] = heightMap.emplace(std::pair{b.X(), b.Z()}, std::pair{b.Y(), b.Y()});
        if (!fresh) it->second = {std::min(it->second.first, b.Y()), std::max(it->second.second, b.Y())};
    };
    for (const auto& b : map[0]->Blocks)
        add(1, *b);
    for (const auto& b : map[1]->Blocks)
        add(2, *b);
    const auto code = [&](int x, int y, int z) {
        const auto it = blockMap.find({x, y, z});
        return it == blockMap.end() ? 0 : it->second;
    };
    // A plain (loc & flag) != 0 would do for single bits; comparing with the flag demands every
    // one of its bits.
    const auto has = [](int loc, int flag) { return (loc & flag) == flag; };

    std::vector<Placed> out;
    // The generator's SizeY is the map's depth along z, not its height.
    const int W = gen.SizeX(), D = gen.SizeY();
    for (size_t i = 0; i < gen.Items().size(); ++i) {
        const ItemData& r = gen.Items()[i];
        const int p = r.Probability();
        if (p == 0 || r.Templates().empty()) continue;
        const int n = static_cast<int>(r.Templates().size());
        const int loc = static_cast<int>(r.Location());
        const int s = static_cast<int>(i) + n + loc + r.MinHeight() + r.MaxHeight();
        for (int x = 0; x < W; ++x)
            for (int z = 0; z < D; ++z) {
                const auto column = heightMap.find({x, z});
                // Columns without ground or water are left before any seeding, as are empty height
                // ranges below. This matters to the caller, which compares the final random state.
                if (column == heightMap.end()) continue;
                const int y0 = std::max(column->second.first, r.MinHeight());
                // The range reaches one level above the highest block, so that an item can stand
                // on top: ground at 0 to 2 gives levels 0 to 3. A minimum of 4 would then leave 4
                // to 3, which is empty.
                const int y1 = std::min(column->second.second + 1, r.MaxHeight());
                if (y0 > y1) continue;
                // The seed bytes are stored row by row, with x running fastest.
                const int b = gen.Seed()[static_cast<size_t>(x + z * W)];
                // Reseeding for each rule and column makes the result independent of how many
                // draws came before.
                engine::Random::Seed(s * s + b * b);
                const float q = engine::Random::Unit();
                const float w = engine::Random::Unit();
                for (int y = y0; y <= y1; ++y) {
                    // q is drawn once per column, so a rule accepts or rejects all of a column's
                    // levels together. At 100 percent the draw is ignored.
                    if (p != 100 && q * 100.0f >= static_cast<float>(p)) continue;
                    const int c = code(x, y, z);
                    if (c >= 3 && !r.AllowOverlap()) continue;
                    // Codes 3 and 4 still count as ground and water below, so an item inside a
                    // block does not stop another from standing on it. Code 5 carries nothing.
                    const int below = code(x, y - 1, z);
                    const bool ok = (has(loc, 2) && (c == 0 || c == 5) && (below == 1 || below == 3)) ||
                                    (has(loc, 4) && (c == 1 || c == 3)) ||
                                    (has(loc, 8) && (c == 0 || c == 5) && (below == 2 || below == 4)) ||
                                    (has(loc, 16) && (c == 2 || c == 4));
                    if (!ok) continue;
                    // Ground 1 becomes 3, water 2 becomes 4 and empty 0 becomes 5. A cell that
                    // already holds an item keeps its code when a second one overlaps it.
                    if (c < 3) blockMap[{x, y, z}] = c == 0 ? 5 : c + 2;
                    // Keeping len just under n holds the index below n. With three templates, w =
                    // 0.5 gives 1.5 and picks template 1, while w = 1 would give 3, wrap round to
                    // about 0.0001 and pick template 0.
                    const float len = static_cast<float>(n) - 0.0001f;
                    const float t = w * static_cast<float>(n);
                    const float k = std::clamp(t - std::floor(t / len) * len, 0.0f, len);
                    out.push_back(
                        {x, y, z, r.Templates()[static_cast<size_t>(k)], r.RotateTemplate() ? (b & 3) : 0});
                }
            }
    }
    return out;
}

}  // namespace

TEST(ItemStage, MatchesTheStageAsWrittenDownOnGeneratedMaps) {
    // The last two values combine flags: 6 is OnGround with InGround, and 30 is all four
    // locations.
    const LocationType locations[] = {
        LocationType::OnGround, LocationType::InGround,       LocationType::OnWater,
        LocationType::InWater,  static_cast<LocationType>(6), static_cast<LocationType>(30),
    };
    for (int run = 0; run < 6; ++run) {
        VimbleGenerator gen;
        gen.SetSizeX(24 + run * 7);
        gen.SetSizeY(30 - run * 3);
        gen.SetGround_Style(static_cast<GroundStyle>(run % 3));
        gen.SetGround_MinHeight(-3);
        gen.SetGround_MaxHeight(6 + run);
        gen.SetGround_IterationRadius(2.5f);
        gen.SetWater_Height(2 + run % 3);
        for (int i = 0; i < 8; ++i) {
            // The arithmetic varies each rule with its index and the run. Probabilities stay
            // within 0 to 100 and include 0, as for rule 0 in run 0, so skipped rules occur as
            // well.
            ItemData r = Rule(locations[(i + run) % 6], (i * 37 + run * 11) % 101, {i, i + 1, i + 2});
            r.Templates().resize(static_cast<size_t>(1 + (i + run) % 3));
            r.SetMinHeight((i * run) % 4);
            // Rule 5 gets a low ceiling. In run 3 its minimum is 15 % 4 = 3, above the maximum of
            // 2, which exercises an empty height range.
            r.SetMaxHeight(i == 5 ? 2 : 128);
            r.SetAllowOverlap(i % 3 == 0);
            r.SetRotateTemplate(i % 2 == 1);
            gen.Items().push_back(r);
        }
        engine::Random::Seed(1000 + run);
        const auto map = gen.Generate();
        // Taken before the second implementation runs, because that one reseeds the same global
        // source.
        const auto after = engine::Random::GetState();
        // Needs the generated map and the generator's seed bytes, so it can only follow Generate.
        // It reads the ground and water layers and leaves the item layer alone.
        const auto expected = WrittenDownItems(gen, *map);
        EXPECT_EQ(Blocks(*(*map)[2]), expected) << "run " << run;
        EXPECT_EQ(after, engine::Random::GetState()) << "run " << run;  // the same last seeding and draws
        // Two empty lists would also match, so each run must place something.
        EXPECT_GT(expected.size(), 0u);
    }
}
