// Level 1 as shipped, played by the autopilot in a headless engine.

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavigationSystem.h"
#include "game/controls/Autopilot.h"
#include "game/controls/OnScreenJoystick.h"
#include "game/Registration.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/crew/FollowingCamera.h"
#include "game/flow/Level.h"
#include "game/flow/SaveLoad.h"
#include "game/hazards/Fire.h"
#include "tests/engine/services/TempFolder.h"

namespace {

// Plays a scene file with no sound device behind the audio system. Members are destroyed in
// reverse order, so the runner goes before the folder and the log, and the log capture is already
// listening when SetUp starts.
class LevelOneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameTypes();
        engine::Application::SetDataFolder(folder.Path());
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>()));
    }
    void TearDown() override {
        // The scene is unloaded first, so that its components go while the audio system is still
        // open.
        runner.scene().Unload();
        engine::AudioSystem::Close();
    }

    engine::LogCapture log;
    testing_support::TempFolder folder;
    engine::content::HeadlessRunner runner;
};

TEST_F(LevelOneTest, TheAutopilotPutsOutEveryFireAndWins) {
    // Progress has to be stored before the scene loads, and goes to the folder set in SetUp: level
    // 1, three firemen and no hose upgrade, the crew counted below.
    SaveLoad::Save(1, 0, 3, 0, 1);
    runner.LoadSceneFile("scenes/level1.json");
    Level* level = runner.scene().FindComponent<Level>();
    ASSERT_NE(level, nullptr);
    Autopilot::Attach(runner.scene());
    runner.Step();
    ASSERT_EQ(level->fires.size(), 3u);
    ASSERT_NE(level->firemen, nullptr);
    EXPECT_EQ(level->firemen->count(), 3);
    for (const auto& fireman : level->firemen->firemen)
        EXPECT_EQ(fireman->object().layer(), 6) << "hostages react to layer 6 only";
    ASSERT_NE(level->followedObject, nullptr);
    EXPECT_NE(dynamic_cast<OnScreenJoystick*>(level->followedObject->joystick.Get()), nullptr)
        << "the engine reads the on-screen stick";
    const engine::NavigationSystem* nav = engine::NavigationSystem::Find(runner.scene());
    ASSERT_TRUE(nav && nav->mesh()) << "the yard has a nav mesh";

    // StepUntil stops after 1500 frames even without a win, so the next line asks the level itself
    // and not the frame count.
    const int frames = runner.StepUntil([&] { return level->LvlFinishedSuccess(); }, 1500);
    ASSERT_TRUE(level->LvlFinishedSuccess()) << "fires left: " << level->fires.size();
    std::printf("level 1 won after %d frames\n", frames);
    EXPECT_EQ(level->moneyCount, 300) << "100 for each fire put out";
    // The win is looked for in the log after one more frame, and a count of exactly one also shows
    // that this frame did not announce it again.
    runner.Step();
    EXPECT_EQ(log.Count("level 1 won"), 1);
    EXPECT_TRUE(runner.scene().FindComponents<Fire>().empty());

    auto* camera = runner.scene().FindComponent<FollowingCamera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->anim);
    EXPECT_EQ(camera->transform().position(), camera->fireEnginePosition);
    engine::Transform& crew = *camera->fireEngineAnimator->transform().GetChild(0);
    // Child 0 is not checked; the figures count from 1. With a crew of three, figure 3 is shown
    // and figure 4 is hidden.
    for (int k = 1; k < crew.childCount(); ++k)
        EXPECT_EQ(crew.GetChild(k)->object().activeSelf(), k <= 3) << "figure " << k;
    EXPECT_TRUE(camera->fireEngineAnimator->GetBool("Finish"));

    // Every reference, animation track and bake setting of the level's content finds what it names.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
}

}  // namespace
