// The shipped levels, played by the autopilot in a headless engine.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/Registration.h"
#include "game/controls/Autopilot.h"
#include "game/controls/OnScreenJoystick.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/crew/FollowingCamera.h"
#include "game/flow/Level.h"
#include "game/flow/SaveLoad.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Fire.h"
#include "game/hazards/HostageController.h"
#include "game/screens/Tutorial.h"
#include "tests/engine/services/TempFolder.h"

namespace {

// Every test gets its own log capture, temporary data folder and runner. Members are destroyed in
// reverse order of declaration, so the runner goes first, while the folder and the log capture
// still exist.
class LevelPlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The types are registered and the data folder is set before a test saves or loads
        // anything, because both the save and the scene file depend on them.
        RegisterGameTypes();
        engine::Application::SetDataFolder(folder.Path());
        ASSERT_TRUE(engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>()));
    }
    void TearDown() override {
        // The scene is unloaded while audio is still open, so components torn down with it do not
        // meet a closed audio system.
        runner.scene().Unload();
        engine::AudioSystem::Close();
    }

    engine::LogCapture log;
    testing_support::TempFolder folder;
    engine::content::HeadlessRunner runner;
};

// What a level must hold after its first frame, and how long the autopilot may take. At 0.02 s a
// frame, a limit of 4000 frames is 80 s of play.
struct LevelCase {
    int level;
    size_t fires, hostages, cats;
    int frameLimit;
};

class LevelPlayCaseTest : public LevelPlayTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelPlayCaseTest, TheAutopilotRescuesEveryoneAndWins) {
    const LevelCase c = GetParam();
    // Written before the scene loads, so the level starts from this save and not from an empty
    // data folder. The 3 is the size of the crew that is checked below.
    SaveLoad::Save(c.level, 0, 3, 0, 1);
    runner.frameTime = 0.02f;
    runner.LoadSceneFile("scenes/level" + std::to_string(c.level) + ".json");
    Level* level = runner.scene().FindComponent<Level>();
    ASSERT_NE(level, nullptr);
    Autopilot::Attach(runner.scene());
    // The level's lists are counted only after one frame, when its components have started.
    runner.Step();
    EXPECT_EQ(level->levelCount, c.level);
    ASSERT_EQ(level->fires.size(), c.fires);
    ASSERT_EQ(level->hostages.size(), c.hostages);
    ASSERT_EQ(level->cats.size(), c.cats);
    ASSERT_NE(level->firemen, nullptr);
    EXPECT_EQ(level->firemen->count(), 3);
    for (const auto& fireman : level->firemen->firemen)
        EXPECT_EQ(fireman->object().layer(), 6) << "hostages react to layer 6 only";
    ASSERT_NE(level->followedObject, nullptr);
    EXPECT_NE(dynamic_cast<OnScreenJoystick*>(level->followedObject->joystick.Get()), nullptr)
        << "the engine reads the on-screen stick";
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(runner.scene());
    ASSERT_TRUE(nav && nav->mesh()) << "the yard has a nav mesh";

    // The wait also ends when the frame limit runs out, so the win is asserted separately. The
    // lists shrink as the crew works, and their sizes in the message tell what was left undone.
    const int frames = runner.StepUntil([&] { return level->LvlFinishedSuccess(); }, c.frameLimit);
    ASSERT_TRUE(level->LvlFinishedSuccess())
        << "left: " << level->fires.size() << " fires, " << level->hostages.size() << " hostages, "
        << level->cats.size() << " cats";
    std::printf("level %d won after %d frames\n", c.level, frames);
    // Each fire, hostage and cat is worth 100. Level 1 has 1 + 2 + 2 = 5 of them and level 2 has 3
    // + 1 + 1 = 5, so both end at 500.
    EXPECT_EQ(level->moneyCount, 100 * static_cast<int>(c.fires + c.hostages + c.cats));
    // The log, the fires and the camera are looked at one frame after the win. The count of
    // exactly 1 also shows that this extra frame does not report the win again.
    runner.Step();
    EXPECT_EQ(log.Count("level " + std::to_string(c.level) + " won"), 1);
    EXPECT_TRUE(runner.scene().FindComponents<Fire>().empty());

    auto* camera = runner.scene().FindComponent<FollowingCamera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->anim);
    // Compared exactly: the camera must have arrived at the point, not merely be close to it.
    EXPECT_EQ(camera->transform().position(), camera->fireEnginePosition);

    // Every reference, animation track and bake setting of the level's content finds what it names.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelPlayCaseTest,
                         testing::Values(LevelCase{1, 1, 2, 2, 4000}, LevelCase{2, 3, 1, 1, 4000}),
                         [](const testing::TestParamInfo<LevelCase>& param) {
                             // The suffix makes each case show up as Level1 or Level2 in the
                             // test's name; suffixes must be unique within the suite.
                             return "Level" + std::to_string(param.param.level);
                         });

// The pointer leads a new player through the tutorial level in the order the level controller picks:
// the fire, door 0, the first hostage, the second (the first one's bump moves it on), the safe zone,
// door 1, the first cat, the second, the safe zone, the cat still carried, and then it removes itself.
TEST_F(LevelPlayTest, TheTutorialPointsThroughTheWholeTutorialLevelInOrder) {
    SaveLoad::Save(1, 0, 3, 0, 1);
    runner.frameTime = 0.02f;
    runner.LoadSceneFile("scenes/level1.json");
    Level* level = runner.scene().FindComponent<Level>();
    ASSERT_NE(level, nullptr);
    // Held as a Ref because the tutorial object removes itself during the run. The reference then
    // tests false, where a plain pointer would dangle.
    engine::Ref<Tutorial> pointer = level->tutorial;
    ASSERT_TRUE(pointer);
    Autopilot::Attach(runner.scene());
    std::vector<std::string> targets;
    // Adds a name only when it differs from the last one. A target held for hundreds of frames is
    // listed once, yet the safe zone and Cat 1 can come up again later. Frames without a pointer
    // or a target add nothing.
    const auto note = [&] {
        if (!pointer || !pointer->target) return;
        const std::string name = pointer->target->object().name();
        if (targets.empty() || targets.back() != name) targets.push_back(name);
    };
    note();
    runner.StepUntil(
        [&] {
            // Noted before the win is tested, so a target that first appears in the winning frame
            // is not lost.
            note();
            return level->LvlFinishedSuccess();
        },
        3000);
    ASSERT_TRUE(level->LvlFinishedSuccess());
    EXPECT_EQ(targets, (std::vector<std::string>{"Fire", "Door 0", "Hostage 1", "Hostage 2", "Safe Zone",
                                                 "Door 1", "Cat 1", "Cat 2", "Safe Zone", "Cat 1"}));
    EXPECT_FALSE(pointer) << "nothing left to point at";
    EXPECT_EQ(runner.scene().Find("Tutorial"), nullptr);
}

}  // namespace
