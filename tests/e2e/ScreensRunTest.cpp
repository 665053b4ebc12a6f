// The main program played through its screens with pointer events (the autopilot's screen pilot),
// headless at a fixed frame time: a new player's run through two levels, a level lost on time and won
// with 45 more seconds after a rewarded ad, a restart after a second loss, and a player who wins all
// eight levels in one run, buying upgrades between them. The analytics events of each run are checked
// as the local collector received them.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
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

// What the level scene's controller lists, and so what the level pays: 100 for each.
int RewardOf(int level) {
    std::ifstream in(engine::Application::ContentFolder() /
                     ("scenes/level" + std::to_string(level) + ".json"));
    const nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& o : scene["objects"])
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c["type"] == "Level") {
                const auto& f = c["fields"];
                return 100 * static_cast<int>(f.value("fires", nlohmann::json::array()).size() +
                                              f.value("hostages", nlohmann::json::array()).size() +
                                              f.value("cats", nlohmann::json::array()).size());
            }
    return -1;
}

class ScreensRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data = fs::temp_directory_path() / ("fb-e2e-screens-" + std::to_string(::getpid()));
        fs::remove_all(data);
    }
    void TearDown() override { fs::remove_all(data); }

    e2e::RunResult Play(const std::string& options) {
        return e2e::Run(
            "FIREBRIGADE_ANALYTICS_KEY=" + kKey + " FIREBRIGADE_ANALYTICS_URL=" + collector.Url() + " " +
            kExe + " --headless --autopilot --frame-time 0.02 " + options + " --data-dir " + data.string());
    }
    GameData Stored() {
        engine::Application::SetDataFolder(data);
        return SaveLoad::Load();
    }
    // The game's events in the order they arrived, each as "name" or "name value" for those that
    // carry a level or placement.
    std::vector<std::string> Events(size_t atLeast) {
        EXPECT_TRUE(collector.WaitForEvents(atLeast, std::chrono::seconds(5)));
        std::vector<std::string> out;
        for (const auto& e : collector.Events()) {
            const std::string name = e.value("name", "");
            if (name.starts_with("client_")) continue;
            const auto& p = e["properties"];
            std::string value;
            if (p.contains("levelID"))
                value = p["levelID"].is_string() ? p["levelID"].get<std::string>()
                                                 : std::to_string(p["levelID"].get<int>());
            if (p.contains("sessionCount")) value = std::to_string(p["sessionCount"].get<int>());
            out.push_back(value.empty() ? name : name + " " + value);
        }
        return out;
    }
    // `expected` appears in `lines` in this order, other lines in between allowed.
    static testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                            const std::vector<std::string>& expected) {
        size_t at = 0;
        for (const auto& line : lines)
            if (at < expected.size() && line == expected[at]) ++at;
        if (at == expected.size()) return testing::AssertionSuccess();
        std::string all;
        for (const auto& l : lines)
            all += "\n  " + l;
        return testing::AssertionFailure() << "missing '" << expected[at] << "' (in order) among:" << all;
    }
    static std::vector<std::string> Lines(const std::string& output) {
        std::vector<std::string> out;
        size_t start = 0;
        while (start < output.size()) {
            const size_t end = output.find('\n', start);
            out.push_back(output.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        for (auto& l : out)
            if (l.starts_with("[info] ")) l = l.substr(7);
        return out;
    }

    fs::path data;
    TestCollector collector;
};

}  // namespace

TEST_F(ScreensRunTest, ANewPlayerPlaysWinsBanksAndMovesOnThroughTwoLevels) {
    // Level 3 opens at about frame 3000; the run ends before it is won.
    const auto r = Play("--frames 3400");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(
        InOrder(Lines(r.output), {"scene 0 opened: Boot", "scene 1 opened: Level 1", "level 1 won",
                                  "scene 2 opened: Level 2", "level 2 won", "scene 3 opened: Level 3"}));
    EXPECT_EQ(r.output.find("lost"), std::string::npos) << r.output;
    EXPECT_EQ(Stored(), GameData(3, RewardOf(1) + RewardOf(2), 3, 0, 1)) << "both levels banked once";

    const auto events = Events(12);
    EXPECT_TRUE(InOrder(events, {"session_first", "session_start 1", "tutorial_started", "level_started 1",
                                 "tutorial_completed", "interstitial_started level_end", "level_completed 1",
                                 "interstitial_complete level_end", "level_started 2", "level_completed 2"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "interstitial_started level_end"), 1)
        << "not twice within a minute";
}

TEST_F(ScreensRunTest, ALevelLostOnTimeIsWonWithFortyFiveMoreSecondsAfterARewardedAd) {
    // The autopilot steers only once 90 s of the level's time have passed: too late for the first 90 s.
    const auto r = Play("--autopilot-wait 90 --frames 7000");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(InOrder(Lines(r.output), {"scene 1 opened: Level 1", "level 1 lost", "Rewarded ad displayed",
                                          "Rewarded ad received reward", "Rewarded ad dismissed",
                                          "level 1 won", "scene 2 opened: Level 2"}));
    EXPECT_EQ(Stored(), GameData(2, RewardOf(1), 3, 0, 1));
    EXPECT_TRUE(
        InOrder(Events(9), {"level_started 1", "rewarded_started more_time", "rewarded_complete more_time",
                            "tutorial_completed", "level_completed 1"}));
}

TEST_F(ScreensRunTest, ARestartAfterASecondLossGoesThroughTheBootSceneAndCountsASession) {
    const auto r = Play("--autopilot-wait 100000 --frames 7800");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto lines = Lines(r.output);
    EXPECT_TRUE(InOrder(lines, {"scene 0 opened: Boot", "scene 1 opened: Level 1", "level 1 lost",
                                "Rewarded ad received reward", "level 1 lost", "scene 0 opened: Boot",
                                "scene 1 opened: Level 1"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "level 1 won"), 0);
    EXPECT_EQ(Stored(), GameData(1, 0, 3, 0, 2)) << "a second session, nothing won";
    const auto events = Events(10);
    EXPECT_TRUE(
        InOrder(events, {"session_first", "session_start 1", "level_started 1", "rewarded_started more_time",
                         "rewarded_complete more_time", "session_start 2", "level_started 1"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "rewarded_started more_time"), 1)
        << "45 more seconds once a level";
}

// From a fresh data folder, in one run: every level won in order within its timer, its money banked
// and spent in the menu's shop on firemen and a faster hose, and after level 8 level 5 again. The
// progress file holds what was won and bought; the analytics events name each level.
TEST_F(ScreensRunTest, ASensiblePlayerWinsTheEightLevelsInOrderBuyingUpgradesAndGoesOnToLevelFive) {
    // Level 5 opens again at about frame 23300 and is won again at about 25900.
    const auto r = Play("--autopilot-shop --frames 25500");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto lines = Lines(r.output);
    std::vector<std::string> expected;
    for (int level = 1; level <= 8; ++level) {
        const std::string n = std::to_string(level);
        expected.insert(expected.end(), {"scene " + n + " opened: Level " + n, "level " + n + " won"});
    }
    expected.push_back("scene 5 opened: Level 5");
    EXPECT_TRUE(InOrder(lines, expected));
    EXPECT_EQ(r.output.find(" lost"), std::string::npos) << r.output;

    // The time left on each win, as the autopilot reports it.
    static const std::regex left("level ([0-9]+) time left: ([0-9.]+) s");
    std::vector<int> timed;
    for (const auto& line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, left)) continue;
        timed.push_back(std::stoi(m[1]));
        EXPECT_GT(std::stod(m[2]), 0.0) << line;
        std::printf("%s\n", line.c_str());
    }
    ASSERT_GE(timed.size(), 8u);
    EXPECT_EQ(std::vector<int>(timed.begin(), timed.begin() + 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Eight wins stored, and all of their money either kept or spent at 500 an upgrade on a crew
    // larger than the three a new player has and a faster hose. The run ends while level 5 is played
    // again; should it have been won by then, its money may be banked too.
    const GameData stored = Stored();
    EXPECT_GE(stored.currentLvl, 9);
    EXPECT_GT(stored.currentFiremen, 3);
    EXPECT_LE(stored.currentFiremen, 10);
    EXPECT_GT(stored.fireFightSpeed, 0);
    int earned = 0;
    for (int level = 1; level <= 8; ++level)
        earned += RewardOf(level);
    const int spent = 500 * (stored.currentFiremen - 3 + stored.fireFightSpeed);
    EXPECT_TRUE(stored.currentGold + spent == earned || stored.currentGold + spent == earned + RewardOf(5))
        << stored.currentGold << " kept and " << spent << " spent of " << earned << " earned";
    EXPECT_LT(stored.currentGold, 500 + RewardOf(5)) << "money is spent once an upgrade can be bought";
    EXPECT_EQ(stored.sessionCount, 1) << "no restart";

    std::vector<std::string> levelEvents;
    for (int level = 1; level <= 8; ++level)
        levelEvents.insert(levelEvents.end(), {"level_started " + std::to_string(level),
                                               "level_completed " + std::to_string(level)});
    levelEvents.push_back("level_started 5");
    EXPECT_TRUE(InOrder(Events(levelEvents.size()), levelEvents));
}
