// Pins what the generator makes for fixed seeds and settings, items included. The digests were
// taken from this implementation; every machine and compiler must reproduce them bit for bit (the
// stages use strict float arithmetic in a fixed order and the engine's fixed random algorithm).
// A change here means maps made earlier can no longer be made again from their seeds.

#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "engine/core/Random.h"

using namespace generator_test;

namespace {

void ConfigureRich(VimbleGenerator& gen) {
    gen.SetSizeX(40);
    gen.SetSizeY(36);
    gen.SetGround_Style(GroundStyle::Island);
    gen.SetGround_Edge(3);
    gen.SetGround_Iteration(5);
    gen.SetGround_IterationRadius(3.5f);
    gen.SetGround_MinHeight(-2);
    gen.SetGround_MaxHeight(10);
    gen.Ground_Templates() = {0, 1, 2};
    gen.SetWater_Height(3);
    gen.Water_Templates() = {3, 4};
    const struct {
        LocationType location;
        int probability;
        std::vector<int32_t> templates;
        bool overlap, rotate;
    } rules[] = {
        {LocationType::OnGround, 30, {5, 6, 7}, false, true},
        {LocationType::OnWater, 10, {8}, false, false},
        {LocationType::InGround, 5, {9, 10}, true, true},
        {LocationType::OnGround | LocationType::InWater, 60, {11}, false, true},
    };
    for (const auto& r : rules) {
        ItemData item;
        item.SetLocation(r.location);
        item.SetProbability(r.probability);
        item.Templates() = r.templates;
        item.SetAllowOverlap(r.overlap);
        item.SetRotateTemplate(r.rotate);
        gen.Items().push_back(item);
    }
}

}  // namespace

TEST(GeneratorDigest, FixedSeedsMakeTheSameMapsOnEveryMachine) {
    struct Case {
        const char* what;
        int32_t randomSeed;
        void (*configure)(VimbleGenerator&);
        int ground, water, items;
        const char* digest;
    };
    const Case cases[] = {
        {"defaults with one rule", 1, [](VimbleGenerator& g) { g.Items().emplace_back(); }, 14029, 86, 945,
         "bfa5f26a0d8f2259"},
        {"island, four rules", 20240607, ConfigureRich, 7435, 558, 1495, "b5f893d62150f64a"},
        {"basin at the limits", 9,
         [](VimbleGenerator& g) {
             g.SetSizeX(128);
             g.SetSizeY(128);
             g.SetGround_Style(GroundStyle::Basin);
             g.SetGround_Iteration(16);
             g.SetGround_IterationRadius(16.0f);
             g.SetWater_Height(4);
             g.Items().emplace_back();
         },
         54368, 19932, 1831, "9945cf3f15051864"},
    };
    // On one thread and on several: the big map's blocks are then made by three threads at once.
    for (const int threads : {1, 4})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " thread(s)");
            VimbleGenerator gen;
            c.configure(gen);
            gen.SetWorkerThreads(threads);
            engine::Random::Seed(c.randomSeed);
            gen.CalculateSeed();
            const auto map = gen.Generate();
            EXPECT_EQ((*map)[0]->BlockCount(), c.ground);
            EXPECT_EQ((*map)[1]->BlockCount(), c.water);
            EXPECT_EQ((*map)[2]->BlockCount(), c.items);
            EXPECT_EQ(MapDigestHex(*map), c.digest);
        }
}
