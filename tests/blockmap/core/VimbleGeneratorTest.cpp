/*
 * Checks the map generator from its settings to a finished run. Settings can arrive through
 * properties or be read as stored JSON; both ways must give values in range, and stored values
 * that had to be clamped are listed. The run tests seed the shared random generator where
 * repeatability matters, call Generate and look at the map, the seed bytes, the progress values
 * and the log. A stage that throws must not keep the run from ending with its three layers and the
 * closing progress value of 2.
 */
#include "blockmap/core/VimbleGenerator.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "GeneratorTestSupport.h"
#include "blockmap/core/ClampAttribute.h"
#include "blockmap/core/HideInInspectorAttribute.h"
#include "blockmap/core/NullAlertAttribute.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"

using namespace generator_test;

// Settings that a file leaves out keep these values, so changing a default also changes what such
// files generate.
TEST(VimbleGenerator, StartsWithTheDocumentedSettings) {
    VimbleGenerator gen;
    EXPECT_EQ(gen.Palette(), nullptr);
    EXPECT_TRUE(gen.Seed().empty());
    EXPECT_EQ(gen.SizeX(), 64);
    EXPECT_EQ(gen.SizeY(), 64);
    EXPECT_EQ(gen.CellSize(), 1.0f);
    EXPECT_EQ(gen.TemplateScale(), VimbleTemplateScaleMode::LocalScaleAndCellSize);
    EXPECT_EQ(gen.TemplatePivot(), VimbleTemplatePivotMode::Center);
    EXPECT_TRUE(gen.UseGround());
    EXPECT_EQ(gen.Ground_Iteration(), 4);
    EXPECT_EQ(gen.Ground_IterationRadius(), 4.0f);
    EXPECT_EQ(gen.Ground_MinHeight(), -1);
    EXPECT_EQ(gen.Ground_MaxHeight(), 8);
    EXPECT_EQ(gen.Ground_Edge(), 5);
    EXPECT_EQ(gen.Ground_Style(), GroundStyle::Mainland);
    EXPECT_TRUE(gen.Ground_RotateTemplate());
    EXPECT_EQ(gen.Ground_Templates(), std::vector<int32_t>{0});
    EXPECT_TRUE(gen.UseWater());
    EXPECT_EQ(gen.Water_Height(), 1);
    EXPECT_TRUE(gen.Water_RotateTemplate());
    EXPECT_EQ(gen.Water_Templates(), std::vector<int32_t>{0});
    EXPECT_TRUE(gen.UseItem());
    EXPECT_TRUE(gen.Items().empty());

    // A rule made on its own has defaults too: a chance of 25 and the full height range of 0 to
    // 128.
    const ItemData rule;
    EXPECT_EQ(rule.Templates(), std::vector<int32_t>{0});
    EXPECT_EQ(rule.Location(), LocationType::OnGround);
    EXPECT_EQ(rule.Probability(), 25);
    EXPECT_EQ(rule.MinHeight(), 0);
    EXPECT_EQ(rule.MaxHeight(), 128);
    EXPECT_FALSE(rule.AllowOverlap());
    EXPECT_FALSE(rule.RotateTemplate());
}

TEST(VimbleGenerator, PropertiesClampWhenWrittenAndWhenRead) {
    // Each case writes through the property, then stores the raw value as a file would and reads
    // it back through the property.
    struct Case {
        // The stored field's name, used both to build the JSON and to check the report on clamped
        // settings.
        const char* field;
        // Both numbers are doubles so that one table serves integer and floating-point settings;
        // the lambdas convert to the setting's own type.
        double written;
        double stored;
        double (*read)(VimbleGenerator&);
        void (*write)(VimbleGenerator&, double);
    };
    // Most bounds are tried from just outside or well beyond them: 3 rises to 8, 17 falls to 16,
    // and the radius 16.5 falls to 16.
    const Case cases[] = {
        {"m_SizeX", 200, 128, [](VimbleGenerator& g) -> double { return g.SizeX(); },
         [](VimbleGenerator& g, double v) { g.SetSizeX(static_cast<int>(v)); }},
        {"m_SizeX", 3, 8, [](VimbleGenerator& g) -> double { return g.SizeX(); },
         [](VimbleGenerator& g, double v) { g.SetSizeX(static_cast<int>(v)); }},
        {"m_SizeY", -5, 8, [](VimbleGenerator& g) -> double { return g.SizeY(); },
         [](VimbleGenerator& g, double v) { g.SetSizeY(static_cast<int>(v)); }},
        {"m_Ground_Iteration", 0, 1, [](VimbleGenerator& g) -> double { return g.Ground_Iteration(); },
         [](VimbleGenerator& g, double v) { g.SetGround_Iteration(static_cast<int>(v)); }},
        {"m_Ground_Iteration", 17, 16, [](VimbleGenerator& g) -> double { return g.Ground_Iteration(); },
         [](VimbleGenerator& g, double v) { g.SetGround_Iteration(static_cast<int>(v)); }},
        {"m_Ground_IterationRadius", 0.5, 1.0,
         [](VimbleGenerator& g) -> double { return g.Ground_IterationRadius(); },
         [](VimbleGenerator& g, double v) { g.SetGround_IterationRadius(static_cast<float>(v)); }},
        {"m_Ground_IterationRadius", 16.5, 16.0,
         [](VimbleGenerator& g) -> double { return g.Ground_IterationRadius(); },
         [](VimbleGenerator& g, double v) { g.SetGround_IterationRadius(static_cast<float>(v)); }},
        {"m_Ground_MinHeight", -300, -128, [](VimbleGenerator& g) -> double { return g.Ground_MinHeight(); },
         [](VimbleGenerator& g, double v) { g.SetGround_MinHeight(static_cast<int>(v)); }},
        {"m_Ground_MaxHeight", 129, 128, [](VimbleGenerator& g) -> double { return g.Ground_MaxHeight(); },
         [](VimbleGenerator& g, double v) { g.SetGround_MaxHeight(static_cast<int>(v)); }},
        {"m_Ground_Edge", 0, 1, [](VimbleGenerator& g) -> double { return g.Ground_Edge(); },
         [](VimbleGenerator& g, double v) { g.SetGround_Edge(static_cast<int>(v)); }},
        {"m_Ground_Edge", 500, 128, [](VimbleGenerator& g) -> double { return g.Ground_Edge(); },
         [](VimbleGenerator& g, double v) { g.SetGround_Edge(static_cast<int>(v)); }},
        {"m_Water_Height", -3, 0, [](VimbleGenerator& g) -> double { return g.Water_Height(); },
         [](VimbleGenerator& g, double v) { g.SetWater_Height(static_cast<int>(v)); }},
        {"m_Water_Height", 200, 128, [](VimbleGenerator& g) -> double { return g.Water_Height(); },
         [](VimbleGenerator& g, double v) { g.SetWater_Height(static_cast<int>(v)); }},
    };
    for (const Case& c : cases) {
        VimbleGenerator written;
        c.write(written, c.written);
        EXPECT_EQ(c.read(written), c.stored) << c.field << " written " << c.written;
        VimbleGenerator stored;
        // Whole numbers go in as JSON integers, as a file would hold them for an integer field;
        // 0.5 and 16.5 stay floating-point.
        const engine::Json value = std::floor(c.written) == c.written
                                       ? engine::Json(static_cast<int64_t>(c.written))
                                       : engine::Json(c.written);
        ReadSettings(stored, {{c.field, value}});
        // The reader is the same property as above, so a raw 200 in the field must also be seen as
        // 128.
        EXPECT_EQ(c.read(stored), c.stored) << c.field << " stored " << c.written;
        // The stored value is reported with the one used in its place; a value written through the
        // property was clamped on the way in, so nothing is out of range there.
        const std::vector<ClampedSetting> clamped = stored.ClampedSettings();
        // Exactly one entry, because the other settings are at their defaults and those lie in
        // range.
        ASSERT_EQ(clamped.size(), 1u) << c.field;
        EXPECT_EQ(clamped[0].field, c.field);
        // The report holds text. A whole double is expected to print without a decimal point, 200
        // and not 200.0, so the same formatting fits both kinds of settings.
        EXPECT_EQ(clamped[0].stored, fmt::format("{}", c.written)) << c.field;
        EXPECT_EQ(clamped[0].used, fmt::format("{}", c.stored)) << c.field;
        EXPECT_TRUE(written.ClampedSettings().empty()) << c.field;
    }
    VimbleGenerator gen;
    EXPECT_TRUE(gen.ClampedSettings().empty()) << "the defaults are in range";
    // Only the cell size is out of range here: 64 lies inside 8 to 128, and -128 is the lowest
    // ground height itself.
    ReadSettings(gen, {{"m_CellSize", 0.0}, {"m_SizeY", 64}, {"m_Ground_MinHeight", -128}});
    EXPECT_EQ(gen.CellSize(), VimbleGenerator::CELL_SIZE_MIN);
    // A setting with no upper bound is described as "at least", while one with two bounds, as in
    // the item rules, gets a range such as 0..100.
    const std::vector<ClampedSetting> expected = {{"m_CellSize", "0", "0.001", "at least 0.001"}};
    EXPECT_EQ(gen.ClampedSettings(), expected) << "values at their bounds are not clamped";
}

TEST(VimbleGenerator, ItemRulesClampTheirChanceAndHeights) {
    ItemData rule;
    // The chance is a percentage, limited to 0 to 100; the heights of a rule are limited to 0 to
    // 128, so unlike the ground's they cannot be negative.
    rule.SetProbability(150);
    EXPECT_EQ(rule.Probability(), 100);
    rule.SetProbability(-1);
    EXPECT_EQ(rule.Probability(), 0);
    rule.SetMinHeight(-4);
    EXPECT_EQ(rule.MinHeight(), 0);
    rule.SetMaxHeight(1000);
    EXPECT_EQ(rule.MaxHeight(), 128);

    VimbleGenerator gen;
    // These raw values do not pass through the setters, so the getters have to bring them into
    // range.
    ReadSettings(gen, {{"m_Items", {{{"m_Probability", 150}, {"m_MinHeight", -7}, {"m_MaxHeight", 999}}}}});
    ASSERT_EQ(gen.Items().size(), 1u);
    EXPECT_EQ(gen.Items()[0].Probability(), 100);
    EXPECT_EQ(gen.Items()[0].MinHeight(), 0);
    EXPECT_EQ(gen.Items()[0].MaxHeight(), 128);
    EXPECT_EQ(gen.Items()[0].Templates(), std::vector<int32_t>{0});  // unset fields keep their defaults

    // Each rule's fields are named by the rule's place in the list.
    ReadSettings(gen,
                 {{"m_Items", {{{"m_Probability", 50}}, {{"m_Probability", 101}, {"m_MaxHeight", 200}}}}});
    // The first rule's 50 is in range and adds nothing, so both entries carry index 1. The values
    // of the earlier list are not reported any more, because the second read replaced that list.
    const std::vector<ClampedSetting> expected = {{"m_Items[1].m_Probability", "101", "100", "0..100"},
                                                  {"m_Items[1].m_MaxHeight", "200", "128", "0..128"}};
    EXPECT_EQ(gen.ClampedSettings(), expected);
}

TEST(VimbleGenerator, SettingsNameTheirEnumerationsButFlagsMayCombine) {
    struct Case {
        engine::Json fields;
        // Part of the expected message, not the whole, so a case may leave out the file name or
        // the list of names.
        const char* error;  // empty when the settings are read
    };
    const Case cases[] = {
        {{{"m_Ground_Style", 2}}, ""},
        {{{"m_Ground_Style", "Island"}}, ""},
        {{{"m_Ground_Style", 7}},
         "settings.json: field 'm_Ground_Style': value 7 has no name (expected one of Mainland (0), Island "
         "(1), "
         "Basin (2))"},
        {{{"m_Ground_Style", -1}}, "field 'm_Ground_Style': value -1 has no name"},
        {{{"m_TemplatePivot", 3}}, "field 'm_TemplatePivot': value 3 has no name"},
        // Locations are bit flags: combinations, and the value 1, which has no name, are rules too.
        {{{"m_Items", {{{"m_Location", 6}}, {{"m_Location", 1}}, {{"m_Location", 30}}}}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        VimbleGenerator gen;
        try {
            ReadSettings(gen, c.fields);
            // Getting here means the settings were accepted, which is right only for a case
            // without an expected error.
            EXPECT_STREQ(c.error, "");
        } catch (const engine::ContentError& e) {
            // An empty expected text is found in any message, so this check alone would let an
            // unwanted error pass; the next one catches it.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_STRNE(c.error, "");
        }
    }
    VimbleGenerator gen;
    ReadSettings(gen, {{"m_Items", {{{"m_Location", 6}}}}});
    // The bits add up: 6 is the two named locations combined, and it must be kept as both.
    EXPECT_EQ(gen.Items()[0].Location(), LocationType::OnGround | LocationType::InGround);
}

TEST(VimbleGenerator, EditorMarkersSitOnTheirFields) {
    const auto& type = engine::ComponentType::Of<VimbleGenerator>();
    std::vector<std::string> names;
    for (const auto& f : type.Fields())
        names.push_back(f.name);
    // The whole list is compared, order included, so a field that is added, renamed or moved has
    // to be changed here as well.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Palette",
                                               "m_Seed",
                                               "m_SizeX",
                                               "m_SizeY",
                                               "m_CellSize",
                                               "m_TemplateScale",
                                               "m_TemplatePivot",
                                               "m_LoadAsShell",
                                               "m_UseGround",
                                               "m_Ground_Iteration",
                                               "m_Ground_IterationRadius",
                                               "m_Ground_MinHeight",
                                               "m_Ground_MaxHeight",
                                               "m_Ground_Edge",
                                               "m_Ground_Style",
                                               "m_Ground_RotateTemplate",
                                               "m_Ground_Templates",
                                               "m_UseWater",
                                               "m_Water_Height",
                                               "m_Water_RotateTemplate",
                                               "m_Water_Templates",
                                               "m_UseItem",
                                               "m_Items"}));
    EXPECT_NE(type.FindField("m_Palette")->Attribute<NullAlertAttribute>(), nullptr);
    EXPECT_NE(type.FindField("m_Seed")->Attribute<HideInInspectorAttribute>(), nullptr);
    // The marker's bounds are the ones the SetSizeX property clamps to, 8 and 128; the two must be
    // kept in step.
    const auto* size = type.FindField("m_SizeX")->Attribute<ClampAttribute>();
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->Min, 8.0f);
    EXPECT_EQ(size->Max, 128.0f);
    EXPECT_EQ(type.FindField("m_CellSize")->Attribute<ClampAttribute>()->Min, 0.001f);
}

TEST(VimbleGenerator, FirstRunMakesASeedPerColumnAndLaterRunsReuseIt) {
    // Fixes the shared random generator, from which the first run draws its seed, so that the map
    // is the same in each test run.
    engine::Random::Seed(7);
    VimbleGenerator gen;
    // One rule with default settings gives the item stage something to place.
    gen.Items().emplace_back();
    const auto first = gen.Generate();
    // One byte a column: 64 times 64 is 4096.
    EXPECT_EQ(gen.Seed().size(), 4096u);
    EXPECT_EQ(first->name, "Generated Map 64x64");
    const auto seed = gen.Seed();
    const auto second = gen.Generate();
    EXPECT_EQ(gen.Seed(), seed);
    // The shared generator has moved on since the first run, so equal digests show that the stored
    // seed decides the map.
    EXPECT_EQ(MapDigest(*second), MapDigest(*first));
    EXPECT_GT(first->GetBlockCount(), 0);

    // The width is clamped to 128. The 4096 bytes no longer match the 8192 columns, so the next
    // run makes a new seed of the right length.
    gen.SetSizeX(200);
    const auto wide = gen.Generate();
    EXPECT_EQ(gen.Seed().size(), 128u * 64u);
    EXPECT_EQ(wide->name, "Generated Map 128x64");
}

TEST(VimbleGenerator, CalculateSeedContinuesTheSharedGenerator) {
    VimbleGenerator gen;
    // Two different sides, so the 72 bytes can only come from their product.
    gen.SetSizeX(8);
    gen.SetSizeY(9);
    engine::Random::Seed(99);
    gen.CalculateSeed();
    // Starting again from the same seed replays the sequence. Each byte must equal one draw, in
    // order, so CalculateSeed may neither reseed the generator nor draw extra values.
    engine::Random::Seed(99);
    ASSERT_EQ(gen.Seed().size(), 72u);
    for (uint8_t byte : gen.Seed())
        EXPECT_EQ(byte, engine::Random::Between(0, 256));
}

TEST(VimbleGenerator, EveryRunHasItsThreeLayersEvenWithEveryStageOff) {
    VimbleGenerator gen;
    Prepare(gen, 8, 8, 100);
    std::vector<float> values;
    const auto map = gen.Generate([&](float v) { values.push_back(v); });
    // An ASSERT, because the three layers are then followed by index without a further check.
    ASSERT_EQ(map->LayerCount(), 3);
    EXPECT_EQ((*map)[0]->LayerName, "Ground");
    EXPECT_EQ((*map)[1]->LayerName, "Water");
    EXPECT_EQ((*map)[2]->LayerName, "Item");
    EXPECT_EQ(map->GetBlockCount(), 0);
    // Stages that are off report nothing, which leaves the closing 2.
    EXPECT_EQ(values, std::vector<float>{2.0f});
}

TEST(VimbleGenerator, ReportsProgressInThirdsAndFinallyTwo) {
    struct Case {
        int iterations;
        bool ground, water, items;
        std::vector<double> expected;
    };
    // Ground reports within 0 to 1/3, water at 0.5 and items at 0.8333, the middles of the second
    // and third thirds. The ground's passes spread from 0.2 to 0.7 of its third: with four passes
    // the second is at 0.3667, and a third of that is 0.1222. A single pass has no span to spread
    // over and reports 0.
    const Case cases[] = {
        {4, true, true, true, {0.0333, 0.0667, 0.1222, 0.1778, 0.2333, 0.2667, 0.5, 0.8333, 2.0}},
        {1, true, true, true, {0.0333, 0.0, 0.2667, 0.5, 0.8333, 2.0}},
        {2, true, false, true, {0.0333, 0.0667, 0.2333, 0.2667, 0.8333, 2.0}},
        {4, false, true, false, {0.5, 2.0}},
    };
    for (const Case& c : cases) {
        VimbleGenerator gen;
        engine::Random::Seed(3);
        gen.SetGround_Iteration(c.iterations);
        gen.SetUseGround(c.ground);
        gen.SetUseWater(c.water);
        gen.SetUseItem(c.items);
        std::vector<float> values;
        gen.Generate([&](float v) { values.push_back(v); });
        // The count is asserted first, so that the loop never indexes past the expected values.
        ASSERT_EQ(values.size(), c.expected.size()) << "iterations " << c.iterations;
        // The expected values are rounded to four decimals, so the tolerance is half a unit of the
        // last one.
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 0.00005) << i;
    }
}

TEST(VimbleGenerator, AFailingStageIsLoggedAndTheRunStillEnds) {
    // Not derived from std::exception, so it has no message to log, and a handler for standard
    // exceptions does not catch it.
    struct NotAStandardException {};
    const char* kNotStandard =
        "[Vimble Generator] a stage failed with an error that is not a standard exception";
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* logged;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("pass report failed"); },
         "pass report failed"},
        {"an integer", [] { throw 7; }, kNotStandard},
        {"a plain struct", [] { throw NotAStandardException{}; }, kNotStandard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways of smoothing must deal with a failing callback alike.
        for (const auto path :
             {VimbleGenerator::SmoothingPath::Fast, VimbleGenerator::SmoothingPath::Reference}) {
            VimbleGenerator gen;
            engine::Random::Seed(5);
            gen.SetSmoothingPath(path);
            gen.SetWorkerThreads(3);  // the failure must also get past the smoothing threads
            // Declared outside the callback, so the values reported before the failure can still
            // be read afterwards.
            std::vector<float> values;
            engine::LogCapture log;
            // The ground stage's second pass report fails: the ground layer stays empty and the water
            // and item stages are skipped.
            const auto map = gen.Generate([&](float v) {
                values.push_back(v);
                // The third value is the second pass: the ground's opening report and the first
                // pass come before it. The value is recorded before the throw, and the closing
                // report is the fourth, so the callback does not throw again.
                if (values.size() == 3) c.fail();
            });
            // One failure gives one log line, although several threads take part in the smoothing.
            EXPECT_EQ(log.Count(c.logged), 1);
            EXPECT_EQ(log.Lines().at(0).level, engine::LogLevel::Warning);
            // Three values up to the failure and the closing 2; any report from the water or item
            // stage would make it more.
            ASSERT_EQ(values.size(), 4u);
            EXPECT_EQ(values.back(), 2.0f);
            EXPECT_EQ(map->GetBlockCount(), 0);
            EXPECT_EQ(map->LayerCount(), 3);
        }
    }
}

TEST(VimbleGenerator, LogProgressAndRemap) {
    std::vector<float> got;
    const VimbleGenerator::ProgressCallback record = [&](float v) { got.push_back(v); };
    // The result is the stage number plus the stage's own progress, divided by 3: stage 2 at 0.5
    // gives 2.5 / 3, or 5/6.
    VimbleGenerator::LogProgress(record, 0, 0.0f);
    VimbleGenerator::LogProgress(record, 1, 1.0f);
    VimbleGenerator::LogProgress(record, 2, 0.5f);
    VimbleGenerator::LogProgress(record, 2, 3.0f);  // not clamped
    VimbleGenerator::LogProgress({}, 1, 0.5f);      // no callback: nothing happens
    // Five calls but four values, because the call with an empty callback records nothing.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FLOAT_EQ(got[0], 0.0f);
    EXPECT_FLOAT_EQ(got[1], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(got[2], 5.0f / 6.0f);
    EXPECT_FLOAT_EQ(got[3], 2.0f / 3.0f + 1.0f);

    // An input range without width gives back its own bound, 2, instead of dividing by zero.
    EXPECT_EQ(VimbleGenerator::Remap(2, 2, 0, 10, 5), 2.0f);
    // 5 is halfway from 0 to 10, so the result is halfway from 100 to 200. In the next call 20 is
    // twice the width, which gives 100 + 2 * 100.
    EXPECT_EQ(VimbleGenerator::Remap(0, 10, 100, 200, 5), 150.0f);
    EXPECT_EQ(VimbleGenerator::Remap(0, 10, 100, 200, 20), 300.0f);  // not clamped
    // The input range may run downwards: 10 is its start here and maps to the start of the output.
    EXPECT_EQ(VimbleGenerator::Remap(10, 0, 0, 1, 10), 0.0f);
}
