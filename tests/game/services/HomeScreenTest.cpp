// The ad placements over the SDK stand-in: initialising and keeping ads loaded, the retry delays,
// show requests and what they report to analytics, the time scale, and the handlers' lifetime.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameEventsTest.h"
#include "engine/ads/AdMediation.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "game/services/HomeScreen.h"

using namespace firebrigade;

namespace {

// A scene with a HomeScreen over a fresh SDK that answers at once; frames of 0.1 s.
class HomeScreenTest : public GameEventsTest {
  protected:
    // The base comes first because Initialize reads the environment it sets. The SDK is one shared
    // instance, so whatever an earlier test left in it is cleared before the settings go in. With
    // both latencies at 0 an initialisation or load is answered within a frame, and a rewarded ad
    // runs for 1 s, which is ten frames.
    void SetUp() override {
        GameEventsTest::SetUp();
        AnalyticsInitializer::Initialize();
        engine::Input::Reset();
        engine::Screen::SetSize(960, 540);
        sdk.Reset();
        engine::HouseAdSettings s;
        s.initLatency = 0;
        s.loadLatency = 0;
        s.interstitialCloseAfter = 0;
        s.rewardedLength = 1;
        s.creatives = {{"House", "", {0, 0, 0, 1}, {1, 1, 1, 1}}};
        sdk.UseSettings(s);
        e.MakeCurrent();
        hook = sdk.Attach(e);
    }
    // The scene goes first, so that HomeScreen takes its handlers off an SDK that is still set up.
    // The hook is then released while the engine is alive, and the base shuts the analytics client
    // down last.
    void TearDown() override {
        e.scene().Unload();
        hook.reset();
        sdk.Reset();
        GameEventsTest::TearDown();
    }
    // The ad manager, started in the next frame.
    HomeScreen* Add() { return home = e.scene().CreateObject("Ads")->AddComponent<HomeScreen>(); }
    // After this one frame the component has started, the SDK is initialised and, unless a test
    // makes loads fail, both ads are ready.
    HomeScreen* Start() {
        Add();
        Frames(1);
        return home;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Input::BeginFrame();
            e.Tick(0.1f);
        }
    }
    // Game time at each load attempt of `unit` over the next `seconds`, after `since` if given.
    std::vector<double> AttemptTimes(const std::string& unit, double seconds,
                                     std::vector<double> times = {}) {
        // The SDK may not know the unit before the first load is asked for; that counts as zero
        // attempts, so the first load is recorded too.
        int seen = sdk.Unit(unit) ? sdk.Unit(unit)->loadAttempts : 0;
        const double end = e.time().time + seconds;
        while (e.time().time < end) {
            Frames(1);
            const int now = sdk.Unit(unit) ? sdk.Unit(unit)->loadAttempts : 0;
            // One entry is added for each attempt, so two loads in the same frame would show up as
            // a gap of 0 and not be merged.
            for (; seen < now; ++seen)
                times.push_back(e.time().time);
        }
        return times;
    }
    // The times are sums of 0.1 s frames and carry rounding errors; rounding to tenths lets the
    // tests compare exactly. Attempts at 0.1, 2.1, 6.1 and 14.1 give 2, 4 and 8. Fewer than two
    // times give an empty list.
    static std::vector<double> Gaps(const std::vector<double>& times) {
        std::vector<double> out;
        for (size_t i = 1; i < times.size(); ++i)
            out.push_back(std::round((times[i] - times[i - 1]) * 10) / 10);
        return out;
    }
    // Press and release go into separate frames so that the card sees a full click. A failed
    // assertion leaves only this helper; the calling test runs on.
    void CloseTheCard() {
        const auto close = sdk.CloseButtonRect();
        ASSERT_TRUE(close);
        // Rectangles and touches count y from opposite edges of the 540 pixel high screen, so a
        // centre at y 20 is touched at 519.
        const engine::Vector2 p{close->center().x, 539 - close->center().y};
        engine::Input::BeginFrame();
        engine::Input::FeedTouch(5, engine::PointerEvent::Type::Down, p);
        e.Tick(0.1f);
        engine::Input::BeginFrame();
        engine::Input::FeedTouch(5, engine::PointerEvent::Type::Up, p);
        e.Tick(0.1f);
    }

    engine::AdMediation& sdk = engine::AdMediation::Get();
    engine::Engine e;
    std::unique_ptr<engine::ScopedHook> hook;
    // Owned by the scene. After DestroyImmediate on its object the pointer dangles until the next
    // Add.
    HomeScreen* home = nullptr;
};

}  // namespace

TEST_F(HomeScreenTest, TheStartInitialisesTheSdkWithTheKeyAndLoadsOneAdOfEachKind) {
    Start();
    EXPECT_EQ(sdk.sdkKey(), HomeScreen::AdSdkKey());
    EXPECT_EQ(HomeScreen::AdSdkKey().size(), 86u) << "the shipped placeholder has the key's form";
    EXPECT_TRUE(sdk.IsInitialized());
    EXPECT_TRUE(sdk.IsInterstitialReady(HomeScreen::InterstitialAdUnitId()));
    EXPECT_TRUE(sdk.IsRewardedAdReady(HomeScreen::RewardedAdUnitId()));
    EXPECT_EQ(log.Count("Ad SDK initialised"), 1);
    EXPECT_EQ(log.Count("Interstitial loaded"), 1);
    EXPECT_EQ(log.Count("Rewarded ad loaded"), 1);
}

TEST_F(HomeScreenTest, FailedLoadsAreRetriedAfterGrowingDelaysAndASuccessStartsThemAgain) {
    // Set before the component exists, so that its very first load fails. Three failures and one
    // success make four attempts, and the waits of 14 s fit into the 20 s watched; a success ends
    // the attempts until an ad is used up.
    sdk.settings().failInterstitialLoads = 3;
    Add();
    const std::string unit = HomeScreen::InterstitialAdUnitId();
    EXPECT_EQ(Gaps(AttemptTimes(unit, 20)), (std::vector<double>{2, 4, 8})) << "three failures, then a load";
    EXPECT_EQ(home->interstitialRetryAttempt, 0) << "reset by the success";
    EXPECT_EQ(log.Count("Interstitial failed to load with error code: 503"), 3);

    sdk.settings().failInterstitialLoads = 2;
    home->ShowInterstitial("level_end");
    CloseTheCard();  // the close loads the next one at once, in this frame: it fails
    // The load made on closing happened before the counting starts, so its time is passed in as
    // the first entry. Without it the 2 s delay would have no starting point, and only the 4 would
    // be seen.
    EXPECT_EQ(Gaps(AttemptTimes(unit, 10, {e.time().time})), (std::vector<double>{2, 4}))
        << "the delays start again from 2 s";
    EXPECT_EQ(home->interstitialRetryAttempt, 0);
}

TEST_F(HomeScreenTest, TenRewardedFailuresWaitTwoToSixtyFourSeconds) {
    sdk.settings().failRewardedLoads = 11;  // the first load and ten retries
    Add();
    // The ten waits add up to 382 s. The eleventh failure asks for another 64 s, which ends at
    // about 446 s, outside the window, so the counter is still 11 when it is read.
    const std::vector<double> times = AttemptTimes(HomeScreen::RewardedAdUnitId(), 400);
    EXPECT_EQ(Gaps(times), (std::vector<double>{2, 4, 8, 16, 32, 64, 64, 64, 64, 64}));
    EXPECT_EQ(home->rewardedRetryAttempt, 11);
    // The delay is two to the power of the attempts, held at 64 from the sixth on. The counter is
    // raised before the first wait, which is why the retries begin at 2 s and not at the 1 s of
    // zero attempts.
    for (int attempts = 0; attempts <= 8; ++attempts)
        EXPECT_EQ(HomeScreen::RetryDelay(attempts), attempts >= 6 ? 64.0f : float(1 << attempts)) << attempts;
}

TEST_F(HomeScreenTest, ShowRequestsAreReportedWhetherOrNotAnAdIsReady) {
    sdk.settings().fillRate = 0;  // nothing ever loads
    Start();
    home->ShowInterstitial("level_end");
    home->ShowRewardedAd("more_time");
    Frames(1);
    EXPECT_EQ(sdk.showing(), engine::AdMediation::Showing::Nothing);
    EXPECT_EQ(home->interPlace, "level_end");
    EXPECT_EQ(home->rewardedPlace, "more_time");

    // A revenue report carries the placement of the last request, even one that showed nothing.
    home->OnInterstitialRevenuePaidEvent(HomeScreen::InterstitialAdUnitId(), {});
    const auto events = GameEvents();
    std::vector<std::string> names;
    // A session_start event has no levelID, so reading one from it would fail; the filter keeps
    // such events out of the lookup below.
    for (const auto& ev : events)
        if (ev["name"] != "session_start")
            names.push_back(ev["name"].get<std::string>() + " " +
                            ev["properties"]["levelID"].get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string>{"interstitial_started level_end", "rewarded_started more_time",
                                               "interstitial_complete level_end"}));
}

TEST_F(HomeScreenTest, NoCompletionIsReportedBeforeAnyShowRequest) {
    Start();
    // Called directly, with no placement stored yet. Both handlers must then stay quiet, because a
    // completion without a request would have no place to name.
    home->OnRewardedAdRevenuePaidEvent(HomeScreen::RewardedAdUnitId(), {});
    home->OnInterstitialRevenuePaidEvent(HomeScreen::InterstitialAdUnitId(), {});
    EXPECT_TRUE(GameEventNames().empty());
    EXPECT_EQ(log.Count("rewarded_complete"), 0);
}

TEST_F(HomeScreenTest, AWatchedRewardedAdReportsStartAndCompletionAndSetsTheTimeScaleBack) {
    Start();
    e.time().timeScale = 0.25f;
    home->ShowRewardedAd("double_money");
    Frames(1);  // displayed and revenue paid: time scale 1, completion reported
    EXPECT_EQ(e.time().timeScale, 1);
    // 1.1 s in frames, just past the 1 s length of the ad, so that the close button is there for
    // CloseTheCard.
    Frames(11);
    CloseTheCard();
    EXPECT_EQ(log.Count("Rewarded ad received reward"), 1);
    EXPECT_EQ(log.Count("Rewarded ad dismissed"), 1);
    EXPECT_TRUE(sdk.IsRewardedAdReady(HomeScreen::RewardedAdUnitId())) << "the next one loaded on dismissal";
    EXPECT_EQ(GameEventNames(), (std::vector<std::string>{"rewarded_started", "rewarded_complete"}));
    EXPECT_EQ(log.Count("rewarded_complete"), 1);
}

TEST_F(HomeScreenTest, ItsHandlersGoWithItAndALaterInitialisationDoesNotSubscribeThemTwice) {
    Start();
    // The SDK announces its initialisation again to the living component. Its ad handlers must
    // still be there once, or each load and payment would be handled twice.
    sdk.InitializeSdk();  // as the next scene's ad manager does
    Frames(1);
    EXPECT_EQ(sdk.Interstitial.OnAdLoaded.Count(), 1u);
    EXPECT_EQ(sdk.Rewarded.OnAdRevenuePaid.Count(), 1u);
    engine::DestroyImmediate(&home->object());
    EXPECT_EQ(sdk.OnSdkInitialized.Count(), 0u);
    for (const auto* c : {&sdk.Interstitial, &sdk.Rewarded}) {
        EXPECT_EQ(c->OnAdLoaded.Count(), 0u);
        EXPECT_EQ(c->OnAdLoadFailed.Count(), 0u);
        EXPECT_EQ(c->OnAdDisplayFailed.Count(), 0u);
        EXPECT_EQ(c->OnAdHidden.Count(), 0u);
        EXPECT_EQ(c->OnAdRevenuePaid.Count(), 0u);
    }
    EXPECT_EQ(sdk.Rewarded.OnAdReceivedReward.Count(), 0u);
    sdk.InitializeSdk();
    Frames(1);  // nothing calls into the destroyed component
    // The start and the second initialisation logged one line each; the third finds no subscriber
    // left and adds none.
    EXPECT_EQ(log.Count("Ad SDK initialised"), 2);
}

TEST_F(HomeScreenTest, AFailedDisplayIsLoggedAndLoadsTheNextAdAtOnce) {
    struct Case {
        const char* what;
        std::string unit;
        std::function<void(HomeScreen&)> show;
        const char* logged;
        const char* started;
    };
    const Case cases[] = {
        {"interstitial", HomeScreen::InterstitialAdUnitId(),
         [](HomeScreen& h) { h.ShowInterstitial("level_end"); },
         "Interstitial failed to display with error code: 503", "interstitial_started"},
        {"rewarded", HomeScreen::RewardedAdUnitId(), [](HomeScreen& h) { h.ShowRewardedAd("more_time"); },
         "Rewarded ad failed to display with error code: 503", "rewarded_started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        sdk.settings().failDisplays = 1;
        // Taken as a baseline, because both cases share one SDK and each start loads both kinds,
        // so the count is not zero here.
        const int attempts = sdk.Unit(c.unit)->loadAttempts;
        c.show(*home);
        Frames(1);
        EXPECT_EQ(sdk.showing(), engine::AdMediation::Showing::Nothing);
        EXPECT_EQ(log.Count(c.logged), 1);
        EXPECT_EQ(sdk.Unit(c.unit)->loadAttempts, attempts + 1) << "loaded again without a delay";
        // The reload was requested in the frame of the failure; one more frame lets it finish.
        Frames(1);
        EXPECT_TRUE(c.unit == HomeScreen::RewardedAdUnitId() ? sdk.IsRewardedAdReady(c.unit)
                                                             : sdk.IsInterstitialReady(c.unit));
        const std::vector<std::string> names = GameEventNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), c.started), 1)
            << "a request is reported all the same";
        // Takes this case's handlers away before the next Start adds a new component; otherwise
        // two of them would answer the next failure and the counts would double.
        engine::DestroyImmediate(&home->object());
    }
}

TEST_F(HomeScreenTest, AClickOnARewardedAdIsLoggedAndSetsTheTimeScaleBack) {
    Start();
    home->ShowRewardedAd("more_time");
    Frames(1);
    ASSERT_EQ(sdk.showing(), engine::AdMediation::Showing::Rewarded);
    // Set only once the ad is up: showing it puts the scale to 1 by itself, which would hide
    // whether the click does so too.
    e.time().timeScale = 0.25f;
    const auto card = sdk.AdRect();
    ASSERT_TRUE(card);
    // Four pixels inside the corner of the card, to hit the ad and not its close button, with y
    // turned round as in CloseTheCard.
    const engine::Vector2 p{card->x + 4, 539 - (card->y + 4)};
    engine::Input::BeginFrame();
    engine::Input::FeedTouch(7, engine::PointerEvent::Type::Down, p);
    e.Tick(0.1f);
    engine::Input::BeginFrame();
    engine::Input::FeedTouch(7, engine::PointerEvent::Type::Up, p);
    e.Tick(0.1f);
    Frames(1);
    EXPECT_EQ(log.Count("Rewarded ad clicked"), 1);
    EXPECT_EQ(e.time().timeScale, 1);
    EXPECT_EQ(sdk.showing(), engine::AdMediation::Showing::Rewarded) << "a click closes nothing";
}
