/*
 * Checks which analytics events the game's static calls deliver to a local collector, and with
 * which properties. Initialize points the shared default client at the address and key that the
 * fixture puts into the environment; each send call then queues an event, and a flush has to come
 * before the collector is read. The fixture's GameEvents does that flush and drops the client's
 * own session events, so tests that care about those read the collector directly. The client
 * pointer, the offline switch and the property maps are static and would carry over, which is why
 * the fixture resets them between tests.
 */
#include "game/services/AnalyticsInitializer.h"

#include <functional>

#include "tests/game/services/GameEventsTest.h"

using namespace firebrigade;

namespace {

using nlohmann::json;

using AnalyticsInitializerTest = GameEventsTest;

TEST_F(AnalyticsInitializerTest, InitializeStartsTheDefaultClientFromTheBuildConfiguration) {
    AnalyticsInitializer::Initialize();
    auto& client = engine::AnalyticsClient::DefaultInstance();
    EXPECT_EQ(AnalyticsInitializer::analytics, &client);
    EXPECT_EQ(client.ServerUrl(), collector.Url());
    EXPECT_TRUE(client.IsInitialized());
    EXPECT_TRUE(log.Contains("Analytics: initialised"));  // the client's logging is on
    // Delivery happens apart from the call that queues the event, so the collector is read only
    // after the flush reports that everything went out.
    ASSERT_TRUE(client.Flush(std::chrono::seconds(5)));
    // Session tracking is on: the client reports its own session begin.
    EXPECT_EQ(collector.EventNames(), (std::vector<std::string>{"client_session_begin"}));
    for (const auto& request : collector.Requests())
        EXPECT_EQ(request.apiKey, kKey);
}

TEST_F(AnalyticsInitializerTest, OfflineTheEventsStayQueuedAndNothingReachesTheServer) {
    // The switch has to be set before Initialize, which turns it into an empty server address. The
    // fixture sets it back in TearDown.
    AnalyticsInitializer::offline = true;
    AnalyticsInitializer::Initialize();
    AnalyticsInitializer::SendLevelStartedEvent(2);
    auto& client = engine::AnalyticsClient::DefaultInstance();
    EXPECT_TRUE(client.ServerUrl().empty());
    EXPECT_FALSE(client.Flush(std::chrono::milliseconds(200)));  // nothing can be delivered
    EXPECT_TRUE(collector.Requests().empty());
    // A lower bound, because the client may have queued events of its own besides the level start.
    EXPECT_GE(client.PendingEvents(), 1u);  // kept on disk, not lost
}

TEST_F(AnalyticsInitializerTest, EachOperationSendsItsEventWithItsProperties) {
    AnalyticsInitializer::Initialize();
    const std::string device = engine::AnalyticsClient::DefaultInstance().DeviceId();
    struct Case {
        std::function<void()> send;
        const char* name;
        json properties;
    };
    // The order of the entries matters: results are compared by index, and the completed level
    // expects the 4 that the level start just before it left in the map.
    const std::vector<Case> cases = {
        {[] { AnalyticsInitializer::SendFirstSessionEvent(); }, "session_first", json::object()},
        {[] { AnalyticsInitializer::SendSessionEvent(7); },
         "session_start",
         {{"sessionCount", 7}, {"customId", device}}},
        {[] { AnalyticsInitializer::SendTutorialStartedEvent(); }, "tutorial_started", json::object()},
        {[] { AnalyticsInitializer::SendTutorialEndedEvent(); }, "tutorial_completed", json::object()},
        {[] { AnalyticsInitializer::SendLevelStartedEvent(4); }, "level_started", {{"levelID", 4}}},
        // Not the argument: the level map as the last level start left it.
        {[] { AnalyticsInitializer::SendLevelCompletedEvent(99); }, "level_completed", {{"levelID", 4}}},
        {[] { AnalyticsInitializer::InterstitialStarted("menu"); },
         "interstitial_started",
         {{"levelID", "menu"}}},
        {[] { AnalyticsInitializer::InterstitialCompleted("win"); },
         "interstitial_complete",
         {{"levelID", "win"}}},
        {[] { AnalyticsInitializer::RewardedStarted("retry"); }, "rewarded_started", {{"levelID", "retry"}}},
        {[] { AnalyticsInitializer::RewardedCompleted("more"); }, "rewarded_complete", {{"levelID", "more"}}},
    };
    // Everything is queued before the single flush in GameEvents, so the comparison also covers
    // the order of delivery.
    for (const auto& c : cases)
        c.send();
    auto events = GameEvents();
    ASSERT_EQ(events.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(events[i]["name"], cases[i].name);
        EXPECT_EQ(events[i]["properties"], cases[i].properties) << cases[i].name;
    }
    EXPECT_EQ(log.Count("rewarded_complete"), 1);
}

TEST_F(AnalyticsInitializerTest, EachKindReusesItsOwnMap) {
    AnalyticsInitializer::Initialize();
    AnalyticsInitializer::SendLevelStartedEvent(2);
    AnalyticsInitializer::SendLevelStartedEvent(3);
    AnalyticsInitializer::InterstitialStarted("A");
    AnalyticsInitializer::RewardedStarted("B");
    AnalyticsInitializer::SendSessionEvent(1);
    AnalyticsInitializer::SendSessionEvent(2);

    using Props = engine::AnalyticsClient::Properties;
    // Level events share one map, and both kinds of ad placement share another, so the last writer
    // wins: 3 replaces 2, and "B" replaces "A". The session map stays at two entries because the
    // second call overwrites the count under the same key.
    EXPECT_EQ(AnalyticsInitializer::levelIDEventProps, (Props{{"levelID", 3}}));
    EXPECT_EQ(AnalyticsInitializer::placementEventProps, (Props{{"levelID", std::string("B")}}));
    EXPECT_EQ(AnalyticsInitializer::sessionEventProps.size(), 2u);
    EXPECT_EQ(AnalyticsInitializer::sessionEventProps.at("sessionCount"), engine::AnalyticsClient::Value(2));

    // The events themselves must hold the values of the moment they were sent: the first still
    // says level 2 and the third "A", although the maps have moved on since.
    auto events = GameEvents();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0]["properties"]["levelID"], 2);
    EXPECT_EQ(events[2]["properties"]["levelID"], "A");
    EXPECT_EQ(events[3]["properties"]["levelID"], "B");
}

TEST_F(AnalyticsInitializerTest, EventsBeforeInitializeAreKeptAndSentOnceItRuns) {
    // No client has been set up at this point, yet the event must not be dropped: it is expected
    // ahead of the one sent after Initialize.
    AnalyticsInitializer::SendFirstSessionEvent();
    EXPECT_TRUE(collector.Requests().empty());
    AnalyticsInitializer::Initialize();
    AnalyticsInitializer::SendSessionEvent(1);
    EXPECT_EQ(GameEventNames(), (std::vector<std::string>{"session_first", "session_start"}));
}

TEST_F(AnalyticsInitializerTest, EveryPassThroughTheBootSceneMayInitializeAgain) {
    AnalyticsInitializer::Initialize();
    AnalyticsInitializer::SendSessionEvent(1);
    AnalyticsInitializer::Initialize();
    AnalyticsInitializer::SendSessionEvent(2);
    ASSERT_TRUE(engine::AnalyticsClient::DefaultInstance().Flush(std::chrono::seconds(5)));
    // The unfiltered names are needed here, since they show that the second Initialize opens no
    // second client session and neither loses nor repeats an event.
    EXPECT_EQ(collector.EventNames(),
              (std::vector<std::string>{"client_session_begin", "session_start", "session_start"}));
}

}  // namespace
