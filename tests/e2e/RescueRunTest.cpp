// The main program plays levels by itself and wins them, headless at a fixed frame time: the tutorial
// level from a fresh data folder, and level 2 from a data folder whose stored level is 2.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "engine/core/Application.h"
#include "game/flow/SaveLoad.h"
#include "tests/engine/services/TestCollector.h"

namespace fs = std::filesystem;
using testing_support::TestCollector;

namespace {

const std::string kExe = FB_FIREBRIGADE_EXE;
const std::string kKey = "0123456789abcdef0123456789abcdef";

struct RunCase {
    std::string name;
    int storedLevel;  // 0: a fresh data folder
    std::vector<std::string> events;
    GameData storedAfter;
};

class RescueRunTest : public testing::TestWithParam<RunCase> {
  protected:
    void SetUp() override {
        data = fs::temp_directory_path() / ("fb-e2e-rescue-" + std::to_string(::getpid()));
        fs::remove_all(data);
    }
    void TearDown() override { fs::remove_all(data); }

    fs::path data;
};

TEST_P(RescueRunTest, TheAutopilotWinsTheLevelWithEveryoneRescued) {
    const RunCase& c = GetParam();
    if (c.storedLevel > 0) {
        engine::Application::SetDataFolder(data);
        SaveLoad::Save(c.storedLevel, 0, 3, 0, 4);
    }
    TestCollector collector;
    // At 1/50 s a frame each frame is one physics step: both levels are won in under 40 s of play.
    const auto r = e2e::Run(
        "FIREBRIGADE_ANALYTICS_KEY=" + kKey + " FIREBRIGADE_ANALYTICS_URL=" + collector.Url() + " " + kExe +
        " --headless --autopilot --frames 2000 --frame-time 0.02 --data-dir " + data.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string level = std::to_string(c.storedLevel > 0 ? c.storedLevel : 1);
    const size_t opened = r.output.find("scene " + level + " opened: Level " + level);
    ASSERT_NE(opened, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("level " + level + " won", opened), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scene " + level + " (Level " + level + ")"), std::string::npos)
        << "still on the level: " << r.output;

    ASSERT_TRUE(collector.WaitForEvents(c.events.size(), std::chrono::seconds(5))) << r.output;
    std::vector<std::string> names;
    for (const auto& e : collector.Events()) {
        const std::string name = e.value("name", "");
        if (!name.starts_with("client_")) names.push_back(name);
        if (name == "level_started") {
            EXPECT_EQ(e["properties"]["levelID"], c.storedAfter.currentLvl) << e.dump();
        }
    }
    EXPECT_EQ(names, c.events);

    // Nothing banks or moves on without the screens: only the session count changed.
    engine::Application::SetDataFolder(data);
    EXPECT_EQ(SaveLoad::Load(), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RescueRunTest,
    testing::Values(RunCase{"TutorialFromAFreshStart",
                            0,
                            {"session_first", "session_start", "tutorial_started", "level_started",
                             "tutorial_completed"},
                            GameData(1, 0, 3, 0, 1)},
                    RunCase{"LevelTwo", 2, {"session_start", "level_started"}, GameData(2, 0, 3, 0, 5)}),
    [](const testing::TestParamInfo<RunCase>& param) { return param.param.name; });

}  // namespace
