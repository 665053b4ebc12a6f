// The main program plays levels by itself and wins them, headless at a fixed frame time: the tutorial
// level from a fresh data folder, and level 2 from a data folder whose stored level is 2. Through the
// screens it then banks what the rescues earned and moves on to the next level.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "engine/core/Application.h"
#include "game/flow/SaveLoad.h"
#include "tests/engine/analytics/TestCollector.h"

using namespace firebrigade;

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
    const size_t won = r.output.find("level " + level + " won", opened);
    EXPECT_NE(won, std::string::npos) << r.output;
    const std::string next = std::to_string(c.storedAfter.currentLvl);
    EXPECT_NE(r.output.find("scene " + next + " opened: Level " + next, won), std::string::npos)
        << "on to the next level: " << r.output;

    ASSERT_TRUE(collector.WaitForEvents(c.events.size(), std::chrono::seconds(5))) << r.output;
    std::vector<std::string> names;
    std::vector<int> levels;
    for (const auto& e : collector.Events()) {
        const std::string name = e.value("name", "");
        if (!name.starts_with("client_")) names.push_back(name);
        if (name == "level_started") levels.push_back(e["properties"]["levelID"].get<int>());
    }
    EXPECT_EQ(names, c.events);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), std::stoi(level));

    // The money of the rescues was banked once and the stored level moved on.
    engine::Application::SetDataFolder(data);
    EXPECT_EQ(SaveLoad::Load(), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RescueRunTest,
    testing::Values(RunCase{"TutorialFromAFreshStart",
                            0,
                            {"session_first", "session_start", "tutorial_started", "level_started",
                             "tutorial_completed", "interstitial_started", "level_completed",
                             "interstitial_complete", "level_started"},
                            GameData(2, 500, 3, 0, 1)},
                    RunCase{"LevelTwo",
                            2,
                            {"session_start", "level_started", "interstitial_started", "level_completed",
                             "interstitial_complete", "level_started"},
                            GameData(3, 500, 3, 0, 5)}),
    [](const testing::TestParamInfo<RunCase>& param) { return param.param.name; });

}  // namespace
