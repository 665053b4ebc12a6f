// A level scene written as a content file, with the names the editor data uses: the start wiring,
// a fireman spawned into the only fire, the win and the finish shot; and what such a file may not name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/content/AssetStore.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/ContentError.h"
#include "game/Registration.h"
#include "game/camera/FollowingCamera.h"
#include "game/crew/Firemen.h"
#include "game/hazards/Fire.h"
#include "game/level/Level.h"
#include "tests/game/GameSceneTest.h"

using namespace firebrigade;

namespace {

// The template the crew spawner copies. With a kinematic body, no gravity and a controller speed
// of 0 he stays at his spawn point, so his position can be compared exactly.
const char* kFireman = R"({"root": {"name": "Fireman", "components": [
    {"type": "Rigidbody", "fields": {"affectedByGravity": false, "kinematic": true}},
    {"type": "SphereCollider", "fields": {"radius": 0.1}},
    {"type": "CharacterController", "fields": {"speed": 0}},
    {"type": "CharacterAnimator"}]}})";

// The fire stands on Spawn A, the point the first fireman gets: its trigger, 2 wide, spans x from
// 9 to 11 round him at 10, so contact needs no movement. The cat and hostage lists are empty,
// which leaves this fire as the one thing between the start and the win.
const char* kLevel = R"({
  "name": "Level 2",
  "objects": [
    {"name": "Level", "id": "level", "components": [{"type": "Level", "fields": {
        "levelCount": 2, "firemen": {"ref": "crew"}, "followedObject": {"ref": "engine"},
        "fires": [{"ref": "fire"}], "hostages": [], "cats": [], "soundManager": {"ref": "sound"}}}]},
    {"name": "FireEngine", "id": "engine", "components": [
        {"type": "Rigidbody", "fields": {"affectedByGravity": false}},
        {"type": "FollowedObject", "fields": {"joystick": {"ref": "stick"}, "speed": 50, "sound": {"ref": "sound"}}}]},
    {"name": "Joystick", "id": "stick", "components": [{"type": "Joystick"}]},
    {"name": "Sound", "id": "sound", "components": [
        {"type": "Slider", "fields": {"value": 0.5}},
        {"type": "Sound", "fields": {"SoundSlider": {"ref": "sound"}}}]},
    {"name": "Crew", "id": "crew", "components": [{"type": "Firemen", "fields": {
        "template": {"asset": "templates/fireman.json"},
        "spawnPoint": [{"ref": "s0"}, {"ref": "s1"}, {"ref": "s2"}, {"ref": "s3"}]}}]},
    {"name": "Spawn A", "id": "s0", "position": [10, 0, 0]},
    {"name": "Spawn B", "id": "s1", "position": [20, 0, 0]},
    {"name": "Spawn C", "id": "s2", "position": [30, 0, 0]},
    {"name": "Spawn D", "id": "s3", "position": [40, 0, 0]},
    {"name": "Fire", "id": "fire", "position": [10, 0, 0], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [2, 2, 2]}},
        {"type": "Fire", "fields": {"particleSystem": {"ref": "flames"}}}],
     "children": [{"name": "Flames", "id": "flames"}]},
    {"name": "Camera", "components": [{"type": "FollowingCamera", "fields": {
        "lvl": {"ref": "level"}, "target": {"ref": "engine"}, "offset": [0, 6, -10], "smoothSpeed": 0.1,
        "fireEnginePosition": [3, 4, 5], "fireEngineRotation": [20, 0, 0]}}]}
  ]
})";

// Runs scenes through a content store and a headless runner instead of the scene GameSceneTest
// offers. The template a scene names is a real file under the test's folder.
class LevelSceneFileTest : public GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // Scene text names its components by type, so the types have to be registered before a
        // scene is loaded.
        RegisterGameTypes();
        // An output stream creates no folders: without this the write below would fail silently.
        std::filesystem::create_directories(folder.Path() / "content" / "templates");
        std::ofstream(folder.Path() / "content" / "templates" / "fireman.json") << kFireman;
        // The store's root is the content folder, so the scene's "templates/fireman.json" is found
        // from there.
        store = std::make_unique<engine::content::AssetStore>(folder.Path() / "content");
        runner = std::make_unique<engine::content::HeadlessRunner>(store.get());
        // One runner frame lasts kStep seconds, which lets a test turn frame counts into seconds.
        runner->frameTime = kStep;
    }
    // The runner keeps a plain pointer to the store, so it has to go first.
    void TearDown() override {
        runner.reset();
        store.reset();
        GameSceneTest::TearDown();
    }
    std::unique_ptr<engine::content::AssetStore> store;
    std::unique_ptr<engine::content::HeadlessRunner> runner;
};

TEST_F(LevelSceneFileTest, TheOnlyFireIsPutOutByTheSpawnedFiremanAndTheLevelIsWon) {
    // One stored fireman, and a fire fighting speed of 5 that becomes the scale 5 × 0.1 = 0.5
    // checked below.
    Store(2, 0, 1, 5);
    engine::Scene& scene = runner->LoadSceneText(kLevel, "level2.json");
    runner->engine().MakeCurrent();
    auto* level = scene.FindComponent<Level>();
    ASSERT_NE(level, nullptr);
    int wins = 0;
    level->OnWin += [&] { ++wins; };
    // The Ref turns false once the fire is destroyed; the wait below ends on that.
    engine::Ref<Fire> fire = scene.FindComponent<Fire>();
    // The first frame does the start wiring, so the crew and the fire's scale can be checked only
    // after it.
    runner->Step();

    auto* crew = scene.FindComponent<Firemen>();
    ASSERT_EQ(crew->count(), 1);
    EXPECT_EQ(crew->firemen[0]->transform().position(), engine::Vector3(10, 0, 0));
    EXPECT_EQ(crew->firemen[0]->target, level->followedObject->slots[0]);
    EXPECT_FLOAT_EQ(fire->fireFightScale, 0.5f);
    EXPECT_EQ(fire->level.Get(), level);

    // 0.8 × (5.5 − 0.5) = 4 s to put out, then 1 s.
    const int frames = runner->StepUntil([&] { return !fire; }, 400);
    // The + 1 is the frame already run for the start wiring, when the fireman was in the fire from
    // the outset.
    EXPECT_NEAR(static_cast<float>(frames + 1) * kStep, 5.0f, 3 * kStep);
    // The level looks for a win once per frame, so the fire's end may be noticed only on the next
    // one.
    runner->Step();
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(level->moneyCount, 100);
    auto* camera = scene.FindComponent<FollowingCamera>();
    EXPECT_TRUE(camera->anim);
    // This is the file's fireEnginePosition, not the target's position plus the offset: the finish
    // shot has taken over from following.
    EXPECT_EQ(camera->transform().position(), engine::Vector3(3, 4, 5));
}

// The autopilot and the screen pilot play levels for tests and the --autopilot run; the shipped
// game's registration leaves them out, so a level file cannot bring them into a player's game.
TEST_F(LevelSceneFileTest, TheShippedGameKnowsNoAutoplayComponent) {
    for (const char* type : {"Autopilot", "ScreenPilot"}) {
        const std::string scene =
            std::string(R"({"objects": [{"name": "Pilot", "components": [{"type": ")") + type + R"("}]}]})";
        try {
            runner->LoadSceneText(scene, "pilot.json");
            ADD_FAILURE() << type << " loaded";
        } catch (const engine::ContentError& e) {
            // The message is checked as well, since any other content error, such as malformed
            // JSON, would otherwise pass for the refusal.
            EXPECT_NE(std::string(e.what()).find(std::string("unknown component type '") + type + "'"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
