#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "engine/analytics/AnalyticsClient.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/Registration.h"
#include "game/flow/LoadSystem.h"
#include "game/flow/SaveLoad.h"
#include "game/flow/SceneReload.h"

using namespace firebrigade;

namespace fs = std::filesystem;

namespace {

// A boot scene and nine numbered scenes, each built in code, in a data folder of its own.
class BootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameTypes();
        data = fs::temp_directory_path() / ("fb-boot-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data);
        engine::Application::SetDataFolder(data);
        engine.SetSceneLoader(
            [this](engine::Engine& e, int index) {
                auto s = std::make_unique<engine::Scene>(&e, "scene" + std::to_string(index), index);
                if (index == 0 || index == bootSceneAlsoAt) {
                    auto* loader = s->CreateObject("boot")->AddComponent<LoadSystem>();
                    loader->ChangeOrder = changeOrder;
                    loader->order = order;
                } else {
                    s->CreateObject("level")->AddComponent<SceneReload>();
                }
                return s;
            },
            sceneCount);
    }
    void TearDown() override {
        engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::milliseconds(0));
        fs::remove_all(data);
    }
    // Opens the boot scene and runs the frame in which it hands over.
    int Boot() {
        engine.LoadSceneNow(0);
        engine.Tick(0.02f);
        return engine.scene().buildIndex();
    }
    fs::path data;
    engine::Engine engine;
    int sceneCount = 9;
    int bootSceneAlsoAt = -1;  // a scene list that names the boot scene a second time
    bool changeOrder = false;
    int order = 0;
};

}  // namespace

TEST_F(BootTest, FirstRunStoresTheDefaultsCountsTheSessionAndOpensLevelOne) {
    EXPECT_EQ(Boot(), 1);
    const GameData stored = SaveLoad::Load();
    EXPECT_EQ(stored, GameData(1, 0, 3, 0, 1));
}

TEST_F(BootTest, LaterRunsCountOnAndKeepTheOtherFields) {
    SaveLoad::Save(4, 700, 5, 2, 4);
    EXPECT_EQ(Boot(), 4);
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 700, 5, 2, 5));
    auto* loader = engine.scene().FindComponent<LoadSystem>();
    EXPECT_EQ(loader, nullptr);  // the boot scene is gone
}

TEST_F(BootTest, ChangeOrderOpensTheGivenSceneAndStillCounts) {
    changeOrder = true;
    order = 3;
    SaveLoad::Save(7, 0, 3, 0, 2);
    EXPECT_EQ(Boot(), 3);
    EXPECT_EQ(SaveLoad::Load().sessionCount, 3);
}

TEST_F(BootTest, ReloadGoesBackThroughTheBootSceneAndCountsAgain) {
    EXPECT_EQ(Boot(), 1);
    engine.scene().FindComponent<SceneReload>()->ReloadScene();
    engine.Tick(0.02f);  // boot scene opens at the end of this frame
    EXPECT_EQ(engine.scene().buildIndex(), 0);
    engine.Tick(0.02f);  // and hands over
    EXPECT_EQ(engine.scene().buildIndex(), 1);
    EXPECT_EQ(SaveLoad::Load().sessionCount, 2);
}

TEST_F(BootTest, StoredLevelsWithoutASceneGoToTheRepeatLevel) {
    struct Case {
        int stored;
        int sceneCount;
        int opened;
    };
    const Case cases[] = {
        {8, 9, 8},   // the last level has its scene
        {9, 9, 5},   // past the last level: the level that repeats
        {42, 9, 5},  //
        {0, 9, 5},   // never the boot scene again: that would count sessions forever
        {-3, 9, 5},  //
        {7, 4, 3},   // a short list without scene 5: its last scene
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << " of " << c.sceneCount);
        EXPECT_EQ(LoadSystem::SceneFor(c.stored, c.sceneCount), c.opened);
    }
    engine::LogCapture log;
    SaveLoad::Save(12, 0, 3, 0, 0);
    EXPECT_EQ(Boot(), 5);
    EXPECT_TRUE(log.Contains("Scene 12 is not a level scene; opening scene 5"));
    EXPECT_EQ(SaveLoad::Load().currentLvl, 12);  // the stored number is left as it is
}

TEST_F(BootTest, TheSessionCountWrapsAtTheIntegerLimitAsTheStoreDoes) {
    SaveLoad::Save(2, 0, 3, 0, INT_MAX);
    EXPECT_EQ(Boot(), 2);
    EXPECT_EQ(SaveLoad::Load().sessionCount, INT_MIN);
}

TEST_F(BootTest, ASceneThatHoldsABootLoaderIsNotOpened) {
    bootSceneAlsoAt = 1;
    engine::LogCapture log;
    EXPECT_EQ(Boot(), 0);
    EXPECT_EQ(engine.lastSceneError.find("it holds a boot loader"), 0u) << engine.lastSceneError;
    EXPECT_TRUE(log.Contains("Scene 1 is not opened: it holds a boot loader (LoadSystem)"));
    // One session for the one pass through the boot scene, however long the game runs on.
    engine.TickFrames(10, 0.02f);
    EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 1));
    EXPECT_EQ(engine.scene().buildIndex(), 0);
}
