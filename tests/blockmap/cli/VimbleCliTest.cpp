// Runs the vimble tool as a user would and checks what it prints, writes and returns.

#include <gtest/gtest.h>

#include <filesystem>

#include "../core/GeneratorTestSupport.h"
#include "blockmap/core/Registration.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "blockmap/core/VimbleMapFile.h"
#include "engine/core/Random.h"
#include "tests/blockmap/cli/VimbleCli.h"

using namespace generator_test;

// Runs the tool, then makes the same map in this process and compares digests, once for the JSON
// form and once for the binary form.
TEST_F(VimbleCli, GeneratesTheMapTheGeneratorMakesForTheSameSettingsAndSeed) {
    for (const char* name : {"map.json", "map.vmap"}) {
        const ToolRun run = Vimble(std::string("generate --settings ") + VIMBLE_SAMPLE_SETTINGS +
                                   " --seed-random 42 -o " + Path(name));
        ASSERT_EQ(run.status, 0) << run.output;

        VimbleGenerator gen;
        ReadSettings(gen, engine::content::ParseJsonFile(VIMBLE_SAMPLE_SETTINGS, "sample"));
        // CalculateSeed draws from the shared generator, so the generator has to be seeded right
        // before it; any draw in between would give another map.
        engine::Random::Seed(42);
        gen.CalculateSeed();
        const auto expected = gen.Generate();
        engine::content::AssetStore store(dir);
        const auto written = VimbleMapFile::Load(Path(name), store);
        // The written file is loaded again for this, so saving and loading are covered along with
        // generating. The next check ties the digest the tool prints to the same map.
        EXPECT_EQ(MapDigest(*written), MapDigest(*expected)) << name;
        EXPECT_NE(run.output.find("digest " + MapDigestHex(*expected)), std::string::npos) << run.output;
        // Not a terminal: the progress comes as plain lines, ending at 100 percent.
        EXPECT_NE(run.output.find("generating: 3%\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("generating: 100%\n"), std::string::npos) << run.output;
        // A carriage return would mean a progress line that redraws itself, which has no place in
        // piped output.
        EXPECT_EQ(run.output.find('\r'), std::string::npos);
    }
}

// A seed file holds the raw column bytes, here 10 * 8 = 80 of them, and must lead to the same map
// as handing those bytes to SetSeed.
TEST_F(VimbleCli, TakesTheSeedFromAFileOfOneBytePerColumn) {
    Write("small.json", R"({"m_SizeX": 10, "m_SizeY": 8, "m_Items": [{"m_Probability": 100}]})");
    std::string seed(80, '\0');
    // 37 is odd, so the 80 values all differ: byte 7 is 259 % 256 = 3. A seed read in the wrong
    // order or from the wrong offset would therefore not go unnoticed as equal bytes would. Values
    // from 128 up also show that bytes are taken as unsigned.
    for (size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<char>(i * 37 % 256);
    Write("seed.bin", seed);
    const ToolRun run = Vimble("generate --settings " + Path("small.json") + " --seed-file " +
                               Path("seed.bin") + " -o " + Path("small.json.out"));
    ASSERT_EQ(run.status, 0) << run.output;

    VimbleGenerator gen;
    // The same settings as small.json, spelled out again because the generator here does not read
    // that file.
    ReadSettings(gen, {{"m_SizeX", 10}, {"m_SizeY", 8}, {"m_Items", {{{"m_Probability", 100}}}}});
    gen.SetSeed(std::vector<uint8_t>(seed.begin(), seed.end()));
    engine::content::AssetStore store(dir);
    EXPECT_EQ(MapDigest(*VimbleMapFile::Load(Path("small.json.out"), store)), MapDigest(*gen.Generate()));

    // One byte less than the 80 columns need. The run has to fail with both numbers in the message
    // and without creating the output.
    Write("short.bin", seed.substr(0, 79));
    const ToolRun wrong = Vimble("generate --settings " + Path("small.json") + " --seed-file " +
                                 Path("short.bin") + " -o " + Path("never.json"));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.output.find("the seed has 79 bytes, but a 10x8 map needs one per column: 80"),
              std::string::npos)
        << wrong.output;
    EXPECT_FALSE(std::filesystem::exists(Path("never.json")));
}

// Without a seed option the m_Seed of the settings is used; with one, the option wins. The tool's
// "seed:" line must name the source in both cases, and the digest shows that the named source was
// really used.
TEST_F(VimbleCli, TakesTheSettingsSeedWhenNoOptionGivesOneAndSaysWhichItUsed) {
    nlohmann::ordered_json settings = {
        {"m_SizeX", 10}, {"m_SizeY", 8}, {"m_Seed", nlohmann::ordered_json::array()}};
    // As 53 is odd, these 80 values differ from one another as well: entry 5 is 265 % 256 = 9.
    for (int i = 0; i < 80; ++i)
        settings["m_Seed"].push_back(i * 53 % 256);
    Write("seeded.json", settings.dump());
    VimbleGenerator gen;
    ReadSettings(gen, settings);
    // ReadSettings has already taken m_Seed over, so neither SetSeed nor CalculateSeed is called
    // before generating.
    const std::string expected = MapDigestHex(*gen.Generate());

    const ToolRun run = Vimble("generate --settings " + Path("seeded.json") + " -o " + Path("a.json"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("seed: the m_Seed of " + Path("seeded.json") + " (80 bytes)\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("digest " + expected), std::string::npos) << run.output;

    // An option wins over the settings' seed, and says so.
    const ToolRun drawn =
        Vimble("generate --settings " + Path("seeded.json") + " --seed-random 3 -o " + Path("b.json"));
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    EXPECT_NE(drawn.output.find("seed: drawn from the shared generator seeded with 3 (in place of the "
                                "settings' m_Seed)\n"),
              std::string::npos)
        << drawn.output;
    // A different digest proves that the option's seed replaced the one in the settings; the
    // message alone would not.
    EXPECT_EQ(drawn.output.find("digest " + expected), std::string::npos) << drawn.output;
}

// The sample's own seed is the one the shared generator draws after being seeded with 42, so the
// lines of the README give the same island with either.
TEST_F(VimbleCli, TheSampleSettingsCarryTheirSeed) {
    const ToolRun own =
        Vimble(std::string("generate --settings ") + VIMBLE_SAMPLE_SETTINGS + " -o " + Path("own.json"));
    ASSERT_EQ(own.status, 0) << own.output;
    // The sample makes a map of 64x48, and one byte per column gives the 3072.
    EXPECT_NE(own.output.find("seed: the m_Seed of " + std::string(VIMBLE_SAMPLE_SETTINGS) + " (3072 bytes)"),
              std::string::npos)
        << own.output;
    const ToolRun drawn = Vimble(std::string("generate --settings ") + VIMBLE_SAMPLE_SETTINGS +
                                 " --seed-random 42 -o " + Path("drawn.json"));
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    engine::content::AssetStore store(dir);
    EXPECT_EQ(MapDigest(*VimbleMapFile::Load(Path("own.json"), store)),
              MapDigest(*VimbleMapFile::Load(Path("drawn.json"), store)));
}

// Out-of-range settings still make a map, of the clamped values, and each one is named with what was
// used instead; values in range are not mentioned.
TEST_F(VimbleCli, SaysWhichSettingsWereClampedAndToWhat) {
    // Three values lie outside their ranges: m_SizeX above, m_Water_Height below, and the second
    // item's probability above. m_SizeY at 120 and the first item's 30 are in range and must stay
    // unmentioned.
    Write("wide.json", R"({"m_SizeX": 160, "m_SizeY": 120, "m_Water_Height": -2,
        "m_Items": [{"m_Probability": 30}, {"m_Probability": 250}]})");
    const ToolRun run =
        Vimble("generate --settings " + Path("wide.json") + " --seed-random 5 -o " + Path("w.json"));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string line :
         {"m_SizeX is 160, outside 8..128: 128 is used", "m_Water_Height is -2, outside 0..128: 0 is used",
          "m_Items[1].m_Probability is 250, outside 0..100: 100 is used"})
        EXPECT_NE(run.output.find("vimble: " + Path("wide.json") + ": " + line + "\n"), std::string::npos)
            << line << "\n"
            << run.output;
    EXPECT_EQ(run.output.find("m_SizeY"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("m_Items[0]"), std::string::npos) << run.output;
    // The map's name is built from the clamped width, 128, and not from the 160 that was asked
    // for.
    EXPECT_NE(run.output.find("\"Generated Map 128x120\""), std::string::npos) << run.output;

    // Settings in range: no such line.
    Write("fine.json", R"({"m_SizeX": 128, "m_SizeY": 8})");
    const ToolRun fine =
        Vimble("generate --settings " + Path("fine.json") + " --seed-random 5 -o " + Path("f.json"));
    ASSERT_EQ(fine.status, 0) << fine.output;
    EXPECT_EQ(fine.output.find(" is used"), std::string::npos) << fine.output;
}

// The last extension decides, in any mix of cases: "json.vmap.json" has to come out as JSON
// although ".vmap" stands in the middle of its name.
TEST_F(VimbleCli, TheBinaryFormIsChosenByNameWhateverItsCase) {
    for (const char* name : {"UPPER.VMAP", "Mixed.VMap", "lower.vmap", "json.vmap.json"}) {
        const ToolRun run = Vimble(std::string("generate --settings ") + VIMBLE_SAMPLE_SETTINGS +
                                   " --seed-random 42 -o " + Path(name));
        ASSERT_EQ(run.status, 0) << run.output;
        std::ifstream in(Path(name), std::ios::binary);
        // Zeroed, so that a file that is missing or shorter than four bytes compares unequal to
        // the signature instead of reading leftover memory.
        char start[4] = {};
        in.read(start, 4);
        const bool binary = std::string(name).ends_with("json") == false;
        EXPECT_EQ(std::string(start, 4) == "VMAP", binary) << name;
    }
}

// The map has a null block and a null layer on purpose. The null block counts among the three
// blocks and is reported as missing, but adds nothing to the bounds; the null layer keeps its
// number, so "Top" is still layer 2.
TEST_F(VimbleCli, InfoDescribesLayersCountsAndBounds) {
    Write("map.json", R"({"type": "VimbleMap", "name": "Tiny", "fields": {"m_Layers": [
        {"LayerName": "Ground", "Blocks": [{"m_X": -2, "m_Y": 0, "m_Z": 1}, {"m_X": 3, "m_Y": 4, "m_Z": 0}, null]},
        null,
        {"LayerName": "Top", "Visible": false, "Blocks": []}]}})");
    const ToolRun run = Vimble("info " + Path("map.json"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("map \"Tiny\", 3 layers, 3 blocks"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("layer 0 \"Ground\": 3 blocks (1 missing), x -2..3, y 0..4, z 0..1"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("layer 1: missing"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("layer 2 \"Top\" (hidden): 0 blocks\n"), std::string::npos) << run.output;
    // The bounds reach half a block beyond the outermost positions: x runs from -2 to 3, which
    // gives -2.5 to 3.5.
    EXPECT_NE(run.output.find("min (-2.5, -0.5, -0.5), max (3.5, 4.5, 1.5)"), std::string::npos)
        << run.output;

    const ToolRun converted = Vimble("convert " + Path("map.json") + " " + Path("map.vmap"));
    ASSERT_EQ(converted.status, 0) << converted.output;
    const ToolRun again = Vimble("info " + Path("map.vmap"));
    // What stands before the first colon is cut from both outputs, since the file names differ.
    // The rest must match, so the conversion has to keep the missing block, the missing layer and
    // the hidden flag.
    EXPECT_EQ(again.output.substr(again.output.find(':')), run.output.substr(run.output.find(':')));
}

// Status 2 stands for a command line that cannot be run, which includes a settings file that does
// not exist and a seed given nowhere. Status 1 stands for a run that started and then failed on
// the contents of a file or on writing the output.
TEST_F(VimbleCli, BadArgumentsAndBadFilesFailWithAMessage) {
    // The second key differs from m_SizeY in the case of one letter; it must be reported as
    // unknown, not skipped.
    Write("typo.json", R"({"m_SizeX": 10, "m_Sizey": 10})");
    Write("broken.json", "{\"m_SizeX\": 10,\n \"m_Items\": [");
    Write("palette.json", R"({"type": "VimblePalette", "fields": {}})");
    // The three short files end at different points. This one has the whole signature and one byte
    // more, "VMA" stops inside the signature, and "ab" does not even begin like it, so it is
    // called a foreign file and not a cut one.
    Write("cut.vmap", "VMAP\x01");
    Write("short.vmap", "VMA");
    Write("two.vmap", "ab");
    Write("style.json", R"({"m_SizeX": 10, "m_SizeY": 8, "m_Ground_Style": 7})");
    Write("seeded.json", R"({"m_SizeX": 10, "m_SizeY": 8, "m_Seed": [1, 2, 3]})");
    Write("unseeded.json", R"({"m_SizeX": 10, "m_SizeY": 8})");
    const std::string sample = VIMBLE_SAMPLE_SETTINGS;
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"", 2, "A subcommand is required"},
        {"frobnicate", 2,
         "vimble: unknown subcommand 'frobnicate' (known: generate, info, convert, render, view, export, "
         "import, studio)"},
        {"--content " + dir.string() + " frobnicate --x", 2, "unknown subcommand 'frobnicate'"},
        {"generate --settings " + Path("unseeded.json") + " -o " + Path("x.json"), 2,
         "vimble: no seed: give --seed-file or --seed-random, or put an m_Seed in the settings"},
        {"generate --settings " + sample + " --seed-random 1 --seed-file " + sample + " -o " + Path("x.json"),
         2, "at most 1 options be given from [--seed-file,--seed-random]"},
        {"generate --settings " + Path("style.json") + " --seed-random 1 -o " + Path("x.json"), 1,
         "style.json: field 'm_Ground_Style': value 7 has no name (expected one of Mainland (0), Island (1), "
         "Basin (2))"},
        {"generate --settings " + Path("seeded.json") + " -o " + Path("x.json"), 1,
         "seeded.json: field 'm_Seed': the seed has 3 bytes, but a 10x8 map needs one per column: 80"},
        {"generate --settings " + sample + " --seed-random lots -o " + Path("x.json"), 2, "--seed-random"},
        {"generate --seed-random 1 -o " + Path("x.json"), 2, "--settings is required"},
        {"generate --settings " + Path("none.json") + " --seed-random 1 -o " + Path("x.json"), 2,
         "File does not exist"},
        {"generate --settings " + Path("typo.json") + " --seed-random 1 -o " + Path("x.json"), 1,
         "typo.json: field 'm_Sizey': unknown field of VimbleGenerator"},
        {"generate --settings " + Path("broken.json") + " --seed-random 1 -o " + Path("x.json"), 1,
         "broken.json: line 2, column"},
        {"generate --settings " + sample + " --seed-random 1 -o " + Path("no/such/folder/x.json"), 1,
         "cannot create x.json.tmp: No such file or directory"},
        {"info " + Path("palette.json"), 1, "the asset is a VimblePalette, not a VimbleMap"},
        {"info " + Path("cut.vmap"), 1, "cut.vmap: the file ends at byte 5"},
        {"info " + Path("short.vmap"), 1, "short.vmap: the file ends at byte 3 inside the signature"},
        {"info " + Path("two.vmap"), 1, "two.vmap: not a binary block map"},
        {"info", 2, "map is required"},
    };
    // The expected message is a fragment, searched for in standard output and standard error
    // together.
    for (const Case& c : cases) {
        const ToolRun run = Vimble(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    }
    // The cases share one folder and the generate cases that could create a file there name
    // x.json, so one check at the end covers them.
    EXPECT_FALSE(std::filesystem::exists(Path("x.json")));
}
