// Scenery: a stored block map built around a level, drawn only. A small fixture shows what it leaves
// out (colliders and bodies of the palette's blocks, draws from the shared random source, writes
// into the stored map); the dressed levels show their scenery built under static groups, clear of the
// yard, and play exactly as they do without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/AssetStore.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticGroup.h"
#include "game/Registration.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/PlayState.h"
#include "game/autoplay/Registration.h"
#include "game/flow/SaveLoad.h"
#include "game/scenery/Scenery.h"
#include "tests/engine/core/TempFolder.h"

using namespace firebrigade;
using VimbleMapEditor::Core::VimbleMap;
using VimbleMapEditor::Core::VimbleRenderer;
using VimbleMapEditor::Core::VimbleRendererMode;

namespace {

namespace fs = std::filesystem;

// Every object below `root`, root included.
std::vector<engine::SceneObject*> Subtree(engine::Transform& root) {
    // Walks the tree with an explicit stack instead of recursion. The last child is visited first,
    // so the result is not in scene order; use it for sums or searches, not for positions in the
    // tree.
    std::vector<engine::SceneObject*> out;
    std::vector<engine::Transform*> stack{&root};
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        out.push_back(&t->object());
        for (int i = 0; i < t->childCount(); ++i)
            stack.push_back(t->GetChild(i));
    }
    return out;
}

// Colliders and bodies on the root and everything below it, added together. Zero therefore means
// that neither kind is present anywhere in the subtree.
int PhysicsParts(engine::Transform& root) {
    int n = 0;
    for (engine::SceneObject* o : Subtree(root))
        n += static_cast<int>(o->FindAll<engine::Collider>().size() + o->FindAll<engine::Rigidbody>().size());
    return n;
}

// --- a small fixture ------------------------------------------------------------------------------

// Palette entry 0: a cube that also carries a collider and a body (as a level's prop would);
// entry 1: a random block choosing one of two coloured cubes and a quarter turn.
const char* kSolid = R"({"root": {"name": "Solid", "components": [
    {"type": "ShapeRenderer", "fields": {"mesh": "Box", "color": [0.5, 0.5, 0.5, 1]}},
    {"type": "Rigidbody", "fields": {"kinematic": true}},
    {"type": "BoxCollider"}]}})";
const char* kRed = R"({"root": {"name": "Red", "components": [
    {"type": "ShapeRenderer", "fields": {"mesh": "Box", "color": [1, 0, 0, 1]}}]}})";
const char* kBlue = R"({"root": {"name": "Blue", "components": [
    {"type": "ShapeRenderer", "fields": {"mesh": "Box", "color": [0, 0, 1, 1]}}]}})";
const char* kRandom = R"({"root": {"name": "Random", "components": [
    {"type": "RandomBlock", "fields": {"m_Templates": [{"asset": "red.json"}, {"asset": "blue.json"}],
                                       "RandomRotation": true}}],
    "children": [{"name": "Placeholder", "components": [{"type": "ShapeRenderer"}]}]}})";
// The order of the templates matters: a map block's m_Index picks from this list, so 0 is the
// solid cube and 1 the random block.
const char* kPalette = R"({"type": "VimblePalette", "name": "Test palette", "fields": {
    "m_Templates": [{"asset": "solid.json"}, {"asset": "random.json"}]}})";

// A map of two layers: three solid blocks in a row on the ground, and 24 random blocks one level
// up in the item layer, 27 in all. The tests below rely on these counts and on the order of the
// layers.
std::string MapJson() {
    engine::Json blocks = engine::Json::array();
    for (int x = 0; x < 3; ++x)
        blocks.push_back({{"m_X", x}, {"m_Y", 0}, {"m_Z", 0}, {"m_RotZ", 0}, {"m_Index", 0}, {"m_Data", ""}});
    engine::Json items = engine::Json::array();
    for (int x = 0; x < 24; ++x)
        items.push_back({{"m_X", x}, {"m_Y", 1}, {"m_Z", 2}, {"m_RotZ", 0}, {"m_Index", 1}, {"m_Data", ""}});
    const engine::Json map = {{"type", "VimbleMap"},
                              {"name", "Test map"},
                              {"fields",
                               {{"m_Layers",
                                 {{{"LayerName", "Ground"}, {"Visible", true}, {"Blocks", blocks}},
                                  {{"LayerName", "Item"}, {"Visible", true}, {"Blocks", items}}}}}}};
    return map.dump();
}

// Splices `fields` into the scene text unchanged, so it must be a complete JSON object. The floor
// brings a collider that belongs to the level and not to the scenery. The scenery stands at x = 1
// so that a block placed without regard to its parent's position would show.
std::string SceneWith(const std::string& fields) {
    return R"({"name": "Dressed", "objects": [
        {"name": "Floor", "components": [{"type": "BoxCollider"}]},
        {"name": "Scenery", "position": [1, 0, 0], "components": [{"type": "Scenery", "fields": )" +
           fields + "}]}]}";
}

// Writes the small palette, its blocks and the map into a temporary content folder, then loads
// scenes through a store and a runner of its own, so these tests do not depend on the shipped
// maps.
class SceneryFixtureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameTypes();
        const fs::path content = folder.Path() / "content";
        fs::create_directories(content);
        const std::pair<const char*, std::string> files[] = {
            {"solid.json", kSolid},   {"red.json", kRed},         {"blue.json", kBlue},
            {"random.json", kRandom}, {"palette.json", kPalette}, {"map.json", MapJson()}};
        // The stream is a temporary that closes at the end of the statement, so each file is
        // complete on disk before the store is created.
        for (const auto& [name, text] : files)
            std::ofstream(content / name) << text;
        store = std::make_unique<engine::content::AssetStore>(content);
        runner = std::make_unique<engine::content::HeadlessRunner>(store.get());
    }
    // The runner was given a plain pointer to the store, so it has to go first.
    void TearDown() override {
        runner.reset();
        store.reset();
    }

    static constexpr const char* kFields =
        R"({"map": {"asset": "map.json"}, "palette": {"asset": "palette.json"}, "cellSize": 0.5, "seed": 7})";

    // The random blocks' choices and turns after a build, in block order.
    static std::vector<std::string> Choices(const Scenery& scenery) {
        // Reads the map the renderer was built from, not the stored asset. Each entry is the
        // block's data, a slash and its turn, so an entry that starts with the slash is a block
        // without a choice.
        std::vector<std::string> out;
        const VimbleMap* built = scenery.renderer()->Map();
        for (const auto& b : built->Layers()[1]->Blocks)
            out.push_back(b->Data() + "/" + std::to_string(b->RotZ()));
        return out;
    }

    // Declared first and so destroyed last, after the members that work with files inside it.
    testing_support::TempFolder folder;
    engine::LogCapture log;
    std::unique_ptr<engine::content::AssetStore> store;
    std::unique_ptr<engine::content::HeadlessRunner> runner;
};

TEST_F(SceneryFixtureTest, BuildsEveryBlockUnderStaticGroupsWithoutCollidersOrBodies) {
    engine::Scene& scene = runner->LoadSceneText(SceneWith(kFields));
    auto* scenery = scene.FindComponent<Scenery>();
    ASSERT_NE(scenery, nullptr);
    VimbleRenderer* renderer = scenery->renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->Mode(), VimbleRendererMode::Release);
    EXPECT_EQ(renderer->object().name(), "Map");
    EXPECT_EQ(renderer->transform().parent(), &scenery->transform());
    EXPECT_FLOAT_EQ(renderer->CellSize(), 0.5f);
    EXPECT_EQ(scenery->blockCount(), 27);

    ASSERT_EQ(renderer->transform().childCount(), 2);
    // Blocks per layer as MapJson writes them: 3 on the ground and 24 items, which add up to the
    // 27 above.
    const int expected[] = {3, 24};
    for (int l = 0; l < 2; ++l) {
        engine::Transform* layer = renderer->GetLayerTF(l);
        auto* group = layer->object().Find<engine::render::StaticGroup>();
        ASSERT_NE(group, nullptr) << "layer " << l;
        EXPECT_TRUE(group->IsLive());
        EXPECT_FLOAT_EQ(group->gridCell, 0.5f);
        EXPECT_FLOAT_EQ(group->chunkSize, 4.0f) << "chunks of 8 cells";
        EXPECT_EQ(group->castShadows, l == 1) << "only the items cast shadows";
        EXPECT_EQ(layer->childCount(), expected[l]);
        for (int j = 0; j < layer->childCount(); ++j)
            EXPECT_FALSE(
                layer->GetChild(j)->object().FindAllInChildren<engine::render::ShapeRenderer>().empty())
                << "block " << j << " of layer " << l << " draws";
    }
    // Block 2 of the ground: cell (2, 0, 0) of 0.5 from the scenery's origin at x = 1.
    EXPECT_EQ(renderer->GetBlockTF(0, 2)->position(), engine::Vector3(2.0f, 0, 0));

    EXPECT_EQ(PhysicsParts(scenery->transform()), 0);
    EXPECT_NE(scene.Find("Floor")->Find<engine::Collider>(), nullptr) << "the level's own colliders stay";
    // Six comes from the three ground blocks, each with one body and one collider (3 x 2). The red
    // and blue cubes carry neither, so the 24 items add nothing.
    EXPECT_TRUE(log.Contains("Scenery 'Scenery': the palette's blocks carry 6 colliders and bodies"));
}

TEST_F(SceneryFixtureTest, RandomBlocksDrawFromTheirOwnSeedAndTheSharedSourceGoesOnAsBefore) {
    engine::Random::Seed(12345);
    // Taken after seeding and before the load. If the state is equal afterwards, the load has left
    // the shared sequence where it was, and whatever the level draws next is unchanged.
    const engine::Random::State before = engine::Random::GetState();
    engine::Scene& first = runner->LoadSceneText(SceneWith(kFields));
    EXPECT_EQ(engine::Random::GetState(), before) << "the level's draws are those it makes without scenery";
    // Kept as strings and not as a pointer to the scenery, so the comparison at the end does not
    // need the first scene to outlive the second load.
    const std::vector<std::string> choices = Choices(*first.FindComponent<Scenery>());
    // Stops the test here on a wrong count, since the loop below compares with `choices[0]`.
    ASSERT_EQ(choices.size(), 24u);
    bool differ = false;
    for (const std::string& c : choices) {
        EXPECT_NE(c.substr(0, 1), "/") << "every random block chose";
        // One block unlike the first is enough. The seed in the fields is fixed, so this result
        // does not vary between runs.
        differ |= c != choices[0];
    }
    EXPECT_TRUE(differ) << "24 blocks of two variants and four turns do not all choose alike";

    // The stored map is left as its file holds it, so the next load (another shared source state)
    // chooses the same again.
    const auto& stored = store->LoadAsset<VimbleMap>("map.json");
    for (const auto& b : stored.Layers()[1]->Blocks) {
        EXPECT_EQ(b->Data(), "");
        EXPECT_EQ(b->RotZ(), 0);
    }
    // The shared source starts from another seed this time. Equal choices then show that they
    // follow the scenery's own seed.
    engine::Random::Seed(999);
    engine::Scene& second = runner->LoadSceneText(SceneWith(kFields));
    EXPECT_EQ(Choices(*second.FindComponent<Scenery>()), choices);
}

TEST_F(SceneryFixtureTest, WithoutAMapOrAPaletteItWarnsAndBuildsNothing) {
    // Each case leaves out one of the two assets, so each warning is tied to the one that is
    // absent.
    const struct {
        const char* fields;
        const char* warning;
    } cases[] = {
        {R"({"palette": {"asset": "palette.json"}})", "Scenery 'Scenery': no map set, nothing is drawn"},
        {R"({"map": {"asset": "map.json"}})", "Scenery 'Scenery': no palette set, nothing is drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // Drops the messages of the previous case, so the count of one below belongs to this load
        // alone.
        log.Clear();
        engine::Scene& scene = runner->LoadSceneText(SceneWith(c.fields));
        auto* scenery = scene.FindComponent<Scenery>();
        // The component itself still loads; what is absent is the renderer and the objects it
        // would build below.
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(scenery->renderer(), nullptr);
        EXPECT_EQ(scenery->transform().childCount(), 0);
        EXPECT_EQ(log.Count(c.warning), 1);
    }
}

// --- the dressed levels ---------------------------------------------------------------------------

class DressedLevelTest : public ::testing::TestWithParam<int> {
  protected:
    // Prepares a run of a shipped level. The data folder is redirected before the save is written,
    // so the record lands in the temporary folder, and the null audio backend lets the level run
    // without a sound device.
    void SetUp() override {
        RegisterGameTypes();
        RegisterAutoplayTypes();
        engine::Application::SetDataFolder(folder.Path());
        ASSERT_TRUE(engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>()));
        SaveLoad::Save(GetParam(), 0, 3, 0, 1);
        runner.frameTime = 0.02f;
    }
    void TearDown() override {
        // The scene goes before the audio system closes, so objects that touch audio while being
        // torn down still find it open.
        runner.scene().Unload();
        engine::AudioSystem::Close();
    }

    // The level's scene file as parsed JSON, so that a test can take an entry out before loading
    // it.
    engine::Json LevelJson() const {
        const fs::path file = engine::Application::ContentFolder() / "scenes" /
                              ("level" + std::to_string(GetParam()) + ".json");
        return engine::content::ParseJsonFile(file, file.string());
    }

    engine::LogCapture log;
    testing_support::TempFolder folder;
    engine::content::HeadlessRunner runner;
};

TEST_P(DressedLevelTest, ItsSceneryIsBuiltUnderStaticGroupsWithoutCollidersAndClearOfTheYard) {
    engine::Scene& scene = runner.LoadSceneFile("scenes/level" + std::to_string(GetParam()) + ".json");
    auto* scenery = scene.FindComponent<Scenery>();
    ASSERT_NE(scenery, nullptr);
    VimbleRenderer* renderer = scenery->renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->Mode(), VimbleRendererMode::Release);
    // A lower bound and not an exact count, so the maps can be edited without touching this test.
    EXPECT_GT(scenery->blockCount(), 1000);

    // The yard: the level's paved ground, whose box is its footprint.
    const engine::SceneObject* ground = scene.Find("Ground");
    ASSERT_NE(ground, nullptr);
    const engine::Vector3 centre = ground->transform().position(), size = ground->transform().worldScale();

    const VimbleMap* map = renderer->Map();
    // An assertion, because the loop uses one index for both the map's layers and the built ones.
    ASSERT_EQ(renderer->transform().childCount(), map->LayerCount());
    int blocks = 0;
    for (int l = 0; l < map->LayerCount(); ++l) {
        engine::Transform* layer = renderer->GetLayerTF(l);
        SCOPED_TRACE(layer->object().name());
        auto* group = layer->object().Find<engine::render::StaticGroup>();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->IsLive());
        EXPECT_EQ(layer->childCount(), (*map)[l]->BlockCount());
        EXPECT_GT(layer->childCount(), 50) << "ground, water and items all show";
        for (int j = 0; j < layer->childCount(); ++j) {
            const engine::Vector3 p = layer->GetChild(j)->position();
            // A block is over the yard when it is inside on both axes, with a margin of 0.3 around
            // the edge; height is ignored. For a ground 20 wide and centred on 0, x = 10.2 still
            // counts as inside and x = 10.4 does not. The test looks at the block's position, not
            // at its full extent.
            const bool overYard = std::fabs(p.x - centre.x) < size.x / 2 + 0.3f &&
                                  std::fabs(p.z - centre.z) < size.z / 2 + 0.3f;
            EXPECT_FALSE(overYard) << "block " << j << " at " << p.x << ", " << p.z;
            ++blocks;
        }
    }
    // The blocks found layer by layer must add up to the number the scenery reports, so that
    // number cannot include blocks that were not built.
    EXPECT_EQ(blocks, scenery->blockCount());
    EXPECT_EQ(PhysicsParts(scenery->transform()), 0);
    // The capture has been running since the fixture was created, so a warning or an error from
    // the set-up or the load fails the test too.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
}

// The level played by the autopilot from one state of the shared random source, with its scenery and
// with the scenery's entry taken out of the scene file: the same play, check for check.
TEST_P(DressedLevelTest, PlaysExactlyAsItDoesWithoutItsScenery) {
    // What two runs are compared by: the periodic checks of the game state, the final state of the
    // random source and the size of the navigation mesh. The mesh counts stay 0 when the scene has
    // no mesh.
    struct Play {
        std::vector<uint32_t> checks;
        engine::Random::State random;
        int polygons = 0, islands = 0;
    };
    // Plays one version of the level from start to end. Everything that could differ between two
    // calls is set the same, which leaves the scene text as the one difference.
    const auto play = [&](const engine::Json& level) {
        // Seeded before the load and not after it, so that draws made while loading also come from
        // the same state.
        engine::Random::Seed(4242);
        engine::Scene& scene = runner.LoadSceneText(level.dump(), "level");
        Autopilot::Attach(scene);
        Play p;
        // Read before the first step, so the counts describe the mesh as loading left it.
        if (const auto* nav = engine::NavigationSystem::Find(scene); nav && nav->mesh()) {
            p.polygons = nav->mesh()->polygonCount();
            p.islands = nav->mesh()->islandCount();
        }
        // At a frame time of 0.02 the 900 steps make 18 seconds of play.
        for (int frame = 0; frame < 900; ++frame) {
            // The check comes before the step, so frame 0 records the level as loaded, and the
            // list has at least that one entry.
            if (frame % PlayState::kCheckEvery == 0) p.checks.push_back(PlayState::Check(scene));
            runner.Step();
        }
        // An extra or a missing draw anywhere in the run shifts this state, even if none of the
        // periodic checks happened to catch its effect.
        p.random = engine::Random::GetState();
        return p;
    };
    const engine::Json dressed = LevelJson();
    // A separate copy: the entry is erased from this one, while `dressed` stays whole for the
    // first play.
    engine::Json bare = dressed;
    auto& objects = bare["objects"];
    const size_t before = objects.size();
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if ((*it)["name"] == "Scenery") {
            // Erasing makes the iterator invalid, so the loop has to end here. It removes one
            // entry at most, which the size check afterwards confirms.
            objects.erase(it);
            break;
        }
    ASSERT_EQ(objects.size(), before - 1) << "the level has a Scenery entry";

    const Play with = play(dressed);
    // Checked before the second play, because the runner's scene is then a different one. Together
    // with the check after it, this proves that the two runs really differed in their scenery.
    ASSERT_NE(runner.scene().FindComponent<Scenery>(), nullptr);
    const Play without = play(bare);
    ASSERT_EQ(runner.scene().FindComponent<Scenery>(), nullptr);
    // Without this, two runs that both lacked a mesh would agree at 0 and the comparisons below
    // would show nothing.
    EXPECT_GT(with.polygons, 0);
    EXPECT_EQ(with.polygons, without.polygons);
    EXPECT_EQ(with.islands, without.islands);
    EXPECT_EQ(with.checks, without.checks);
    EXPECT_EQ(with.random, without.random);
    // Guards against a hollow match: two runs in which nothing happened would also have equal
    // checks.
    EXPECT_NE(with.checks.front(), with.checks.back()) << "the play moved";
}

// The parameter is the level's number. It picks the scene file and is also passed to the save in
// SetUp, so a level added here needs a scene file of that number with a Scenery entry.
INSTANTIATE_TEST_SUITE_P(Shipped, DressedLevelTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& p) {
                             // Names the cases by level, such as Level1 and Level2, instead of by
                             // their index, which would start at 0.
                             return "Level" + std::to_string(p.param);
                         });

}  // namespace
