// The main program plays level 1 by itself and wins it, headless at a fixed frame time.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "ProgramRunner.h"
#include "engine/core/Application.h"
#include "game/flow/SaveLoad.h"
#include "tests/engine/services/TestCollector.h"

namespace fs = std::filesystem;
using testing_support::TestCollector;

namespace {

const std::string kExe = FB_FIREBRIGADE_EXE;
const std::string kKey = "0123456789abcdef0123456789abcdef";

class AutopilotRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data = fs::temp_directory_path() / ("fb-e2e-autopilot-" + std::to_string(::getpid()));
        fs::remove_all(data);
    }
    void TearDown() override { fs::remove_all(data); }

    fs::path data;
};

TEST_F(AutopilotRunTest, TheAutopilotWinsLevelOneWithinABoundedNumberOfFrames) {
    TestCollector collector;
    // At 1/50 s a frame each frame is one physics step; the level is won after about 16 s of play.
    const auto r = e2e::Run(
        "FIREBRIGADE_ANALYTICS_KEY=" + kKey + " FIREBRIGADE_ANALYTICS_URL=" + collector.Url() + " " + kExe +
        " --headless --autopilot --frames 1500 --frame-time 0.02 --data-dir " + data.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const size_t opened = r.output.find("scene 1 opened: Level 1");
    ASSERT_NE(opened, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("level 1 won", opened), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scene 1 (Level 1)"), std::string::npos) << "still on the level: " << r.output;

    ASSERT_TRUE(collector.WaitForEvents(3, std::chrono::seconds(5))) << r.output;
    std::vector<std::string> names;
    nlohmann::json started;
    for (const auto& e : collector.Events()) {
        const std::string name = e.value("name", "");
        if (name.starts_with("client_")) continue;
        names.push_back(name);
        if (name == "level_started") started = e;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"session_first", "session_start", "level_started"}));
    EXPECT_EQ(started["properties"]["levelID"], 1) << started.dump();

    // Nothing banks or moves on without the screens: the stored progress is the first run's.
    engine::Application::SetDataFolder(data);
    EXPECT_EQ(SaveLoad::Load(), GameData(1, 0, 3, 0, 1));
}

}  // namespace
