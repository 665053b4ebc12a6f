/*
 * Launches the game headless through the shell, pointed at a collector that the test itself runs,
 * and checks which analytics events arrive, in what order and how often. The fixture gives a test
 * its own data folder, and launches within one test share it. That shared folder is how the
 * session count and undelivered events pass from one launch to the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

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

class BootEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's progress. Clearing the folder first matters because a first run is recognised by
        // finding nothing stored.
        data = fs::temp_directory_path() / ("fb-e2e-boot-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data);
    }
    void TearDown() override { fs::remove_all(data); }

    // The key and the URL stand in front of the command, so they hold for this one launch. A
    // second call in the same test continues from what the first one stored.
    e2e::RunResult RunGame(const std::string& url) {
        return e2e::Run("FIREBRIGADE_ANALYTICS_KEY=" + kKey + " FIREBRIGADE_ANALYTICS_URL=" + url + " " +
                        kExe + " --headless --frames 5 --data-dir " + data.string());
    }
    // Reads the progress inside the test process with the game's own loader, so call it after
    // RunGame has returned.
    GameData Stored() {
        engine::Application::SetDataFolder(data);
        return SaveLoad::Load();
    }
    // Leaves out names beginning with "client_" and keeps the collector's order, so the tests can
    // check events by position.
    static std::vector<nlohmann::json> GameEvents(const TestCollector& c) {
        std::vector<nlohmann::json> out;
        for (const auto& e : c.Events())
            if (!e.value("name", "").starts_with("client_")) out.push_back(e);
        return out;
    }

    fs::path data;
};

}  // namespace

TEST_F(BootEventsTest, AFirstRunReportsTheFirstSessionThenTheSessionAndOpensLevelOne) {
    TestCollector collector;
    const auto r = RunGame(collector.Url());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("scene 1 opened"), std::string::npos) << r.output;
    const auto events = GameEvents(collector);
    // An assertion rather than an expectation, because the lines below index events[0] and
    // events[1].
    ASSERT_GE(events.size(), 2u) << r.output;
    EXPECT_EQ(events[0]["name"], "session_first");
    EXPECT_EQ(events[1]["name"], "session_start");
    EXPECT_EQ(events[1]["properties"]["sessionCount"], 1);
    EXPECT_EQ(Stored(), GameData(1, 0, 3, 0, 1));
    for (const auto& req : collector.Requests())
        EXPECT_EQ(req.apiKey, kKey);
    EXPECT_EQ(r.output.find(kKey), std::string::npos) << "the key must never be printed";
}

TEST_F(BootEventsTest, EventsOfARunWithoutAServerArriveOnTheNextRunOnce) {
    std::string downUrl;
    {
        TestCollector gone;  // a port that was just free, with nothing listening any more
        downUrl = gone.Url();
        gone.Stop();
    }
    const auto offline = RunGame(downUrl);
    ASSERT_EQ(offline.exitCode, 0) << offline.output;
    EXPECT_EQ(Stored().sessionCount, 1);

    TestCollector collector;
    const auto online = RunGame(collector.Url());
    ASSERT_EQ(online.exitCode, 0) << online.output;
    ASSERT_TRUE(collector.WaitForEvents(4, std::chrono::seconds(5)));
    std::vector<int> counts;
    for (const auto& e : GameEvents(collector))
        if (e["name"] == "session_start") counts.push_back(e["properties"]["sessionCount"].get<int>());
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));  // the offline run's event first, each once
    EXPECT_EQ(GameEvents(collector).front()["name"], "session_first");
    // Receipts counts deliveries by event id, so a queued event that was sent twice shows up here
    // even if the collector lists it once.
    for (const auto& e : collector.Events())
        EXPECT_EQ(collector.Receipts(e["id"]), 1);
}

TEST_F(BootEventsTest, ABatchAnsweredWithAServerErrorIsSentAgainAndCountedOnce) {
    TestCollector collector;
    collector.FailNext(1, 500);  // stored, but the game hears 500 and must send the batch again
    const auto r = RunGame(collector.Url());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto requests = collector.Requests();
    ASSERT_FALSE(requests.empty()) << r.output;
    std::vector<std::string> failed;
    // FailNext(1, 500) hits the first request, so the ids in that request are the ones that have
    // to come again.
    for (const auto& e : requests.front().body["events"])
        failed.push_back(e["id"]);
    ASSERT_FALSE(failed.empty());
    // Asks the collector afresh at each call, so the same check serves before and after a second
    // launch.
    const auto allCameAgain = [&] {
        for (const auto& id : failed)
            if (collector.Receipts(id) < 2) return false;
        return true;
    };
    // The retry comes within the run when its backoff ends before the exit's grace does; on a busy
    // machine it may come with the next launch instead, which is just as good for the player.
    if (!allCameAgain()) {
        const auto next = RunGame(collector.Url());
        ASSERT_EQ(next.exitCode, 0) << next.output;
    }
    EXPECT_TRUE(allCameAgain()) << "the failed batch came again";
    // Two receipts are the failed delivery and the accepted one; a third would mean the game kept
    // sending after a success.
    for (const auto& id : failed)
        EXPECT_EQ(collector.Receipts(id), 2) << id;
    std::vector<std::string> firstRun;
    // The extra launch above may add a session_start with sessionCount 2, so the count is what
    // picks out the first run's event.
    for (const auto& e : GameEvents(collector))
        if (e["name"] == "session_first" ||
            (e["name"] == "session_start" && e["properties"]["sessionCount"] == 1))
            firstRun.push_back(e["name"]);
    EXPECT_EQ(firstRun, (std::vector<std::string>{"session_first", "session_start"}));  // each stored once
}
