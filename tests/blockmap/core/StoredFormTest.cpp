/*
 * Checks how maps and palettes travel between memory and JSON files through the asset store. The
 * fixture registers the types, makes a temporary folder with two templates and opens a store on
 * it; the tests then write more files with Write and have the store read them. Good data must come
 * back the same, with empty places kept. A rotation above 3 that still fits its field is mended
 * with a warning, while other bad values, types and references end in a ContentError that names
 * the file and the place inside it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "blockmap/core/Registration.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapDigest.h"
#include "blockmap/core/VimblePalette.h"
#include "engine/content/AssetStore.h"
#include "engine/core/ContentError.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

using namespace VimbleMapEditor::Core;
using engine::Json;

namespace {

// A content folder of its own with two templates, removed afterwards.
class StoredForm : public ::testing::Test {
  protected:
    // Runs before each test, so with several tests in one process the types are registered
    // repeatedly, and registration has to bear that.
    void SetUp() override {
        RegisterVimbleCoreTypes();
        // The process id keeps parallel test processes apart and the test name keeps tests of one
        // process apart, so TearDown of one never deletes files another still uses.
        root = std::filesystem::temp_directory_path() /
               ("vimble-stored-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "templates");
        Write("templates/grass.json", R"({"root": {"name": "Grass"}})");
        Write("templates/stone.json", R"({"root": {"name": "Stone"}})");
        store = std::make_unique<engine::content::AssetStore>(root);
    }
    void TearDown() override {
        // The store goes before its folder, so that no object of it outlives the files it was
        // opened on.
        store.reset();
        std::filesystem::remove_all(root);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next line reads it. The folder must exist already: an ofstream creates none, and a
    // failed open goes unreported here.
    void Write(const std::string& path, const std::string& text) { std::ofstream(root / path) << text; }

    // Builds a map out of edge cases that are all legal: a negative X, a Y that fits only unsigned
    // 16 bits, a negative index, an empty block place, a hidden layer without blocks and an empty
    // layer place. No value is out of range, so nothing is clamped and the stored numbers equal
    // the ones written here.
    static std::unique_ptr<VimbleMap> SampleMap() {
        auto map = std::make_unique<VimbleMap>();
        map->name = "Sample";
        VimbleLayer& ground = map->AddLayer("Ground");
        auto b = std::make_unique<VimbleBlock>();
        b->SetPosition({-3, 40000, 7});
        b->SetRotZ(2);
        b->SetIndex(-1);
        b->SetData("variant=2");
        ground.Blocks.push_back(std::move(b));
        ground.Blocks.push_back(nullptr);
        map->AddLayer("Hidden").Visible = false;
        map->Layers().push_back(nullptr);
        return map;
    }

    std::filesystem::path root;
    std::unique_ptr<engine::content::AssetStore> store;
};

}  // namespace

TEST_F(StoredForm, AssetsAreRegisteredWithTheirCreationMenuEntries) {
    const auto* map = engine::TypeRegistry::Get().FindAsset("VimbleMap");
    const auto* palette = engine::TypeRegistry::Get().FindAsset("VimblePalette");
    // These two stop the test before the entries are read through a null pointer.
    ASSERT_NE(map, nullptr);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(map->createMenuName, "Vimble Map");
    EXPECT_EQ(map->createMenuOrder, 203);
    EXPECT_EQ(map->defaultFileName, "New Map");
    EXPECT_EQ(palette->createMenuName, "Vimble Palette");
    EXPECT_EQ(palette->createMenuOrder, 204);
    EXPECT_EQ(palette->defaultFileName, "New Palette");
    EXPECT_NE(engine::TypeRegistry::Get().FindComponent("VimbleGenerator"), nullptr);
}

TEST_F(StoredForm, MapsStoreTheirFieldsInOrderAndComeBackTheSame) {
    const auto map = SampleMap();
    const Json json = store->ToJson(*map);
    const Json expected = Json::parse(R"({
        "type": "VimbleMap", "name": "Sample",
        "fields": {"m_Layers": [
            {"LayerName": "Ground", "Visible": true, "Blocks": [
                {"m_X": -3, "m_Y": 40000, "m_Z": 7, "m_RotZ": 2, "m_Index": -1, "m_Data": "variant=2"}, null]},
            {"LayerName": "Hidden", "Visible": false, "Blocks": []},
            null]}})");
    EXPECT_EQ(json, expected);
    EXPECT_EQ(json.dump(), expected.dump());  // the same key order, too

    // The second half goes through a real file, since ToJson alone says nothing about reading.
    store->Save(*map, root / "sample.json");
    const auto back = store->ReadFile(root / "sample.json");
    // ReadFile hands back a general asset, so the cast also shows that the stored type name led to
    // the right class.
    auto* loaded = dynamic_cast<VimbleMap*>(back.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(MapDigest(*loaded), MapDigest(*map));
    // Layer 0, block 0 is the block with data; the null third layer below must keep its place and
    // not be dropped.
    EXPECT_EQ((*loaded)(0, 0)->Data(), "variant=2");
    EXPECT_EQ((*loaded)[2], nullptr);
}

TEST_F(StoredForm, PalettesReferToTemplateFiles) {
    Write("palette.json", R"({"type": "VimblePalette", "name": "Meadow", "fields": {
        "m_Failback": {"asset": "templates/stone.json"},
        "m_Templates": [{"asset": "templates/grass.json"}, null, {"asset": "templates/stone.json"}]}})");
    // LoadAsset takes a path relative to the store's root, unlike ReadFile, which is given the
    // full path in these tests.
    auto& palette = store->LoadAsset<VimblePalette>("palette.json");
    ASSERT_EQ(palette.Count(), 3);
    EXPECT_EQ(palette[0]->name(), "Grass");
    EXPECT_EQ(palette[1], nullptr);
    // Pointers are compared, not contents: two references to stone.json must lead to one shared
    // template, the same one that LoadTemplate returns.
    EXPECT_EQ(palette[2], palette.Failback());
    EXPECT_EQ(palette[2], &store->LoadTemplate("templates/stone.json"));

    // Sorting moves the empty place to the end, so Grass, null, Stone becomes Grass, Stone, null.
    // The fallback reference is not part of the list and stays as it was.
    palette.Sort();
    const Json json = store->ToJson(palette);
    EXPECT_EQ(json["fields"]["m_Templates"],
              Json::parse(R"([{"asset": "templates/grass.json"}, {"asset": "templates/stone.json"}, null])"));
    EXPECT_EQ(json["fields"]["m_Failback"], Json::parse(R"({"asset": "templates/stone.json"})"));
}

TEST_F(StoredForm, ARotationAboveThreeIsClampedWithOneWarningPerFileNamingTheFirstBlock) {
    Write("turned.json", R"({"type": "VimbleMap", "fields": {"m_Layers": [
        {"LayerName": "G", "Blocks": [{"m_RotZ": 0}, {"m_RotZ": 7}, {"m_RotZ": 255}, {"m_RotZ": 2}]},
        {"LayerName": "H", "Blocks": [{"m_RotZ": 9}]}]}})");
    for (int read = 0; read < 2; ++read) {  // once per file read, not once per run
        // A new capture for each read starts with no lines, so a warning left from the first read
        // cannot satisfy the second.
        engine::LogCapture log;
        const auto asset = store->ReadFile(root / "turned.json");
        const auto& map = dynamic_cast<const VimbleMap&>(*asset);
        std::vector<int> rotations;
        for (const auto& layer : map.Layers())
            for (const auto& b : layer->Blocks)
                rotations.push_back(b->RotZ());
        // 7, 255 and 9 all become 3, while 0 and 2 stay. A value such as 300 is not clamped but
        // rejected, as the next test shows.
        EXPECT_EQ(rotations, (std::vector<int>{0, 3, 3, 2, 3}));
        // Three blocks are out of range, yet one line is logged, and it names the first of them:
        // layer 0, block 1, with the value 7.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
        const std::string line = log.Lines()[0].text;
        EXPECT_NE(line.find("turned.json"), std::string::npos) << line;
        EXPECT_NE(
            line.find("field 'm_Layers'[0]: field 'Blocks'[1]: m_RotZ is 7, but a block turns by 0 to 3 "
                      "quarter turns: read as 3"),
            std::string::npos)
            << line;
    }
}

TEST_F(StoredForm, DamagedFilesAreRejectedWithWhatAndWhere) {
    // A valid block comes first, so the damaged one has index 1 and an error that always said 0
    // would be noticed.
    const std::string block0 = R"({"m_X": 1, "m_Y": 2, "m_Z": 3, "m_RotZ": 0, "m_Index": 0, "m_Data": ""})";
    const auto mapWith = [&](const std::string& secondBlock) {
        return R"({"type": "VimbleMap", "fields": {"m_Layers": [{"LayerName": "G", "Blocks": [)" + block0 +
               ", " + secondBlock + "]}]}}";
    };
    const std::string where = "field 'm_Layers'[0]: field 'Blocks'[1]: ";
    struct Case {
        std::string text;
        std::string message;  // must appear in the error
    };
    // The messages are searched for as substrings, so a case may leave out the front of the path.
    // The last text breaks off in the middle of an array and fails as JSON before any field is
    // looked at.
    const Case cases[] = {
        {mapWith(R"({"m_Y": -5})"), where + "field 'm_Y': integer out of range"},
        {mapWith(R"({"m_X": 40000})"), where + "field 'm_X': integer out of range"},
        {mapWith(R"({"m_RotZ": 300})"), where + "field 'm_RotZ': integer out of range"},
        {mapWith(R"({"m_Index": "3"})"), where + "field 'm_Index': expected an integer, got a string"},
        {mapWith(R"({"m_W": 1})"), where + "field 'm_W': unknown field"},
        {mapWith(R"([1, 2, 3])"), "field 'Blocks'[1]: expected an object, got an array"},
        {R"({"type": "VimbleMap", "fields": {"m_Layers": [{"Blocks": 5}]}})",
         "field 'm_Layers'[0]: field 'Blocks': expected an array, got an integer"},
        {R"({"type": "VimbleMap", "fields": {"m_Layers": [{"Visible": "yes"}]}})",
         "field 'Visible': expected true or false"},
        {R"({"type": "VimblePalette", "fields": {"m_Templates": [{"asset": "templates/none.json"}]}})",
         "field 'm_Templates'[0]: cannot load asset 'templates/none.json'"},
        {R"({"type": "VimblePalette", "fields": {"m_Templates": [{"asset": "other.json"}]}})",
         "field 'm_Templates'[0]: reference points at something of another type"},
        {R"({"type": "VimbleMap", "fields": {"m_Layers": [{"LayerName": "G", "Blocks": [)", "invalid JSON"},
    };
    // This is a valid map with one empty place, so the palette that refers to it fails because of
    // the type and not because the file cannot be read.
    Write("other.json", mapWith("null"));
    for (const Case& c : cases) {
        Write("damaged.json", c.text);
        try {
            store->ReadFile(root / "damaged.json");
            // Reached only when the damaged file was read without an error. An exception of
            // another type is not caught below and fails the test as well.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const engine::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("damaged.json"), std::string::npos) << e.what();
        }
    }
}
