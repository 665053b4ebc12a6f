// The ad-mediation stand-in: initialising, loads and their failures, the cards with their closing
// rules, rewards and clicks, and the callbacks in the order a game hears them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "engine/ads/AdScreenView.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/ModalOverlay.h"
#include "tests/engine/core/TempFolder.h"

using engine::AdMediation;
using engine::PointerEvent;

namespace {

// Both ids are sixteen characters long. The load test gives an id of another form, ca-unit-1, and
// hears code 400 for it.
const std::string kUnit = "00000000000000a1";
const std::string kRewardedUnit = "00000000000000b2";

// The SDK in a headless engine of 0.1 s frames, every callback written down as it arrives.
class AdMediationTest : public ::testing::Test {
  protected:
    // AdMediation::Get() hands every test the same object, so leftovers of an earlier test are
    // cleared before anything is set. Listeners are added after Reset, and the load test calls
    // this method again by hand for each of its cases.
    void SetUp() override {
        engine::Input::Reset();
        engine::Screen::SetSize(960, 540);
        sdk.Reset();
        engine::HouseAdSettings s;
        // Two frames of 0.1 s. Initialized() runs three, so the completion lies inside them even
        // if the summed frame times round slightly low.
        s.initLatency = 0.2f;
        // Five frames. Tests look after four (0.4 s, nothing yet) or after six (0.6 s, outcome
        // heard) and so stay off the exact boundary.
        s.loadLatency = 0.5f;
        s.interstitialCloseAfter = 1;
        s.rewardedLength = 2;
        s.creatives = {{"House", "An ad of our own", {0, 0, 0, 1}, {1, 1, 1, 1}}};
        sdk.UseSettings(s);
        sdk.SetSdkKey("test-key");
        hook = sdk.Attach(e);
        sdk.OnSdkInitialized.Add([this] { heard.push_back("initialised"); });
        Listen(sdk.Interstitial, "interstitial");
        Listen(sdk.Rewarded, "rewarded");
    }
    // The hook goes first, while the engine it was attached to still exists. The callbacks capture
    // this fixture and the SDK object outlives it, so Reset has to drop them; otherwise the second
    // load case would also hear every callback twice.
    void TearDown() override {
        hook.reset();
        sdk.Reset();
        engine::Input::Reset();
    }
    void Listen(engine::AdFormatCallbacks& c, const std::string& kind) {
        // The callbacks outlive this call, so note holds its own copy of kind and is itself copied
        // into each of them.
        auto note = [this, kind](const std::string& what) { heard.push_back(kind + " " + what); };
        c.OnAdLoaded.Add([note](const auto&, const auto&) { note("loaded"); });
        c.OnAdLoadFailed.Add(
            [note](const auto&, const auto& e) { note("load failed " + std::to_string(e.code)); });
        c.OnAdDisplayFailed.Add([note](const auto&, const auto& e, const auto&) {
            note("display failed " + std::to_string(e.code));
        });
        c.OnAdDisplayed.Add([note](const auto&, const auto& a) { note("displayed " + a.placement); });
        c.OnAdClicked.Add([note](const auto&, const auto&) { note("clicked"); });
        c.OnAdHidden.Add([note](const auto&, const auto&) { note("hidden"); });
        c.OnAdRevenuePaid.Add([note](const auto&, const auto&) { note("revenue"); });
        c.OnAdReceivedReward.Add([note](const auto&, const auto&, const auto&) { note("reward"); });
    }
    // Runs n frames of 0.1 s. The feed is called in the first one only, between BeginFrame and
    // Tick, so the input belongs to that frame and the tick can act on it.
    void Frames(int n, const std::function<void()>& feed = {}) {
        for (int i = 0; i < n; ++i) {
            engine::Input::BeginFrame();
            if (feed && i == 0) feed();
            e.Tick(0.1f);
        }
    }
    // Brings the SDK to the ready state and forgets the "initialised" line, so a test's expected
    // list starts with its own first callback.
    void Initialized() {
        sdk.InitializeSdk();
        Frames(3);
        heard.clear();
    }
    // A tap at a point given from the top left: down in one frame, up in the next.
    void Tap(engine::Vector2 at) {
        // Pointer positions count from the bottom of the 540-pixel screen, so the top row 0
        // becomes 539 and y = 300 becomes 239. Both events carry the same finger id, and the whole
        // tap takes 0.2 s of ad time.
        const engine::Vector2 p{at.x, 539 - at.y};
        Frames(1, [&] { engine::Input::FeedTouch(9, PointerEvent::Type::Down, p); });
        Frames(1, [&] { engine::Input::FeedTouch(9, PointerEvent::Type::Up, p); });
    }
    using Heard = std::vector<std::string>;

    engine::LogCapture log;
    AdMediation& sdk = AdMediation::Get();
    engine::Engine e;
    // Held by pointer so that TearDown can detach before the fixture is destroyed, and SetUp can
    // attach again within one test.
    std::unique_ptr<engine::ScopedHook> hook;
    Heard heard;
};

}  // namespace

TEST_F(AdMediationTest, InitialisingTakesItsLatencyAndIsReportedAgainToLaterCalls) {
    sdk.InitializeSdk();
    sdk.InitializeSdk();  // while in progress: the one completion reaches everyone
    // 0.1 s of the 0.2 s latency has passed here; the two frames further down bring it to 0.3 s.
    Frames(1);
    EXPECT_FALSE(sdk.IsInitialized());
    Frames(2);
    EXPECT_TRUE(sdk.IsInitialized());
    EXPECT_EQ(heard, Heard{"initialised"});
    sdk.InitializeSdk();
    Frames(1);
    EXPECT_EQ(heard, (Heard{"initialised", "initialised"}));
}

// Refusals wait out the same latency as real loads: even a missing initialisation (401) or a
// malformed id (400) is heard after 0.5 s and not from inside the load call.
TEST_F(AdMediationTest, LoadsReportTheirOutcomeAfterTheLoadLatency) {
    struct Case {
        const char* what;
        bool initialise;
        std::string unit;
        // Changes the live settings after initialising and before the load; an empty function
        // leaves them as SetUp made them.
        std::function<void(engine::HouseAdSettings&)> arrange;
        Heard heard;
        bool ready;
    };
    const Case cases[] = {
        {"before the SDK is initialised", false, kUnit, {}, {"interstitial load failed 401"}, false},
        {"a unit id of the wrong form", true, "ca-unit-1", {}, {"interstitial load failed 400"}, false},
        {"no fill", true, kUnit, [](auto& s) { s.fillRate = 0; }, {"interstitial load failed 204"}, false},
        {"a scripted failure",
         true,
         kUnit,
         [](auto& s) { s.failInterstitialLoads = 1; },
         {"interstitial load failed 503"},
         false},
        {"an ad", true, kUnit, {}, {"interstitial loaded"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.initialise) Initialized();
        if (c.arrange) c.arrange(sdk.settings());
        sdk.LoadInterstitial(c.unit);
        sdk.LoadInterstitial(c.unit);  // a second load while one is under way is the same load
        Frames(4);
        EXPECT_TRUE(heard.empty()) << "nothing before 0.5 s";
        Frames(2);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(sdk.IsInterstitialReady(c.unit), c.ready);
        EXPECT_FALSE(sdk.IsRewardedAdReady(c.unit)) << "ready as an interstitial only";
        // A unit gets a status entry even when its id was refused or the SDK was not initialised.
        // The assertion guards the dereference that follows.
        ASSERT_NE(sdk.Unit(c.unit), nullptr);
        EXPECT_EQ(sdk.Unit(c.unit)->loadAttempts, 1);
        // TearDown leaves heard alone, so it is cleared separately. The SetUp after the last case
        // is matched by the TearDown the test framework runs itself.
        TearDown();  // a fresh SDK for the next case
        heard.clear();
        SetUp();
    }
}

// Time since the show, against a countdown of 1 s: one frame makes 0.1 s, the tap on the closing
// spot ends at 0.3 s, the tap on the ad at 0.5 s, and eight more frames reach 1.3 s, when the
// close button exists.
TEST_F(AdMediationTest, AnInterstitialClosesOnlyAfterItsCountdownAndCountsTaps) {
    Initialized();
    sdk.ShowInterstitial(kUnit, "early");
    Frames(1);
    EXPECT_EQ(heard, Heard{"interstitial display failed 410"}) << "nothing was loaded";
    sdk.LoadInterstitial(kUnit);
    Frames(6);
    heard.clear();

    sdk.ShowInterstitial(kUnit, "level_end");
    // The show takes effect inside the call: before any frame has run the ad covers the screen as
    // the modal overlay, and the loaded ad counts as used.
    EXPECT_EQ(sdk.showing(), AdMediation::Showing::Interstitial);
    EXPECT_EQ(engine::ui::ModalOverlay::Active(), &sdk);
    EXPECT_FALSE(sdk.IsInterstitialReady(kUnit));
    // One ad at a time: the second show is answered with 409 and the first ad stays up.
    sdk.ShowRewardedAd(kRewardedUnit, "other");
    Frames(1);
    EXPECT_EQ(heard, (Heard{"interstitial displayed level_end", "interstitial revenue",
                            "rewarded display failed 409"}));
    EXPECT_FALSE(sdk.CloseButtonRect()) << "not before the countdown";
    // CloseButtonRect() is still empty, so the place where the button will appear is worked out
    // from the screen size.
    const engine::gui::Rect close = engine::AdScreenView::CloseRect(960, 540);
    Tap(close.center());
    EXPECT_EQ(sdk.showing(), AdMediation::Showing::Interstitial) << "a tap on the countdown does nothing";
    // Away from the closing spot a tap counts as a click on the ad. The single "clicked" in the
    // final list shows that the earlier tap on the countdown was not counted.
    Tap({480, 300});
    Frames(8);
    ASSERT_TRUE(sdk.CloseButtonRect());
    Tap(sdk.CloseButtonRect()->center());
    EXPECT_EQ(sdk.showing(), AdMediation::Showing::Nothing);
    EXPECT_EQ(engine::ui::ModalOverlay::Active(), nullptr);
    EXPECT_EQ(heard, (Heard{"interstitial displayed level_end", "interstitial revenue",
                            "rewarded display failed 409", "interstitial clicked", "interstitial hidden"}));
    EXPECT_EQ(sdk.Unit(kUnit)->state, AdMediation::UnitState::NotLoaded);
}

TEST_F(AdMediationTest, ARewardedAdGrantsItsRewardOnlyWhenItRanToTheEnd) {
    Initialized();
    // After 19 frames 1.9 s have passed and after 20 frames 2.0 s, so the end falls clearly inside
    // the 20th frame.
    sdk.settings().rewardedLength = 1.95f;  // off the frame grid: it ends in the 20th frame
    struct Case {
        const char* name;
        int framesBeforeTap;  // the tap goes down in the next frame and comes up in the one after
        bool watched;
    };
    // With 18 frames first, the finger goes down in the 19th and up in the 20th, the frame in
    // which the ad ends, and the reward is still due. With 5 it comes up in the 7th, at 0.7 s, and
    // there is none. The same unit serves all three rounds because each loads it again.
    for (const Case& c : {Case{"closed early", 5, false}, Case{"closed in the frame it ends", 18, true},
                          Case{"watched", 21, true}}) {
        SCOPED_TRACE(c.name);
        const bool watched = c.watched;
        sdk.LoadRewardedAd(kRewardedUnit);
        Frames(6);
        heard.clear();
        sdk.ShowRewardedAd(kRewardedUnit, "more_time");
        Frames(c.framesBeforeTap);
        ASSERT_TRUE(sdk.CloseButtonRect()) << "a rewarded ad can always be closed";
        Tap(sdk.CloseButtonRect()->center());
        const Heard expected =
            watched ? Heard{"rewarded displayed more_time", "rewarded revenue", "rewarded reward",
                            "rewarded hidden"}
                    : Heard{"rewarded displayed more_time", "rewarded revenue", "rewarded hidden"};
        EXPECT_EQ(heard, expected);
        // The answer must outlast the ad, which is already hidden at this point.
        EXPECT_EQ(sdk.rewardGranted(), watched);
    }
}

TEST_F(AdMediationTest, AShowThatFailsToDisplayUsesTheAdUpAndTheDebuggerListsTheUnits) {
    Initialized();
    sdk.settings().failRewardedLoads = 1;
    sdk.LoadRewardedAd(kRewardedUnit);
    sdk.LoadInterstitial(kUnit);
    Frames(6);
    // Set after the loads have finished, so the interstitial is loaded and fails only when it is
    // shown.
    sdk.settings().failDisplays = 1;
    sdk.ShowInterstitial(kUnit, "x");
    Frames(1);
    EXPECT_EQ(heard.back(), "interstitial display failed 503");
    EXPECT_FALSE(sdk.IsInterstitialReady(kUnit)) << "a load is needed again";

    sdk.ShowMediationDebugger();
    EXPECT_EQ(sdk.showing(), AdMediation::Showing::Debugger);
    EXPECT_EQ(engine::ui::ModalOverlay::Active(), &sdk);
    const AdMediation::UnitStatus* rewarded = sdk.Unit(kRewardedUnit);
    ASSERT_NE(rewarded, nullptr);
    EXPECT_EQ(rewarded->format, engine::AdFormat::Rewarded);
    EXPECT_EQ(rewarded->failedLoads, 1);
    ASSERT_TRUE(rewarded->lastError);
    EXPECT_EQ(rewarded->lastError->code, 503);
    // The placement is recorded although the ad never appeared.
    EXPECT_EQ(sdk.Unit(kUnit)->lastPlacement, "x");
    Tap(sdk.CloseButtonRect()->center());
    EXPECT_EQ(sdk.showing(), AdMediation::Showing::Nothing);
}

TEST(HouseAdSettingsTest, TheShippedFileLoadsCleanlyAndBadValuesAreNamed) {
    engine::LogCapture log;
    const std::filesystem::path shipped =
        engine::Application::ContentFolder() / engine::HouseAdSettings::kFileName;
    const engine::HouseAdSettings s = engine::HouseAdSettings::Load(shipped);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    EXPECT_EQ(s.creatives.size(), 2u);
    EXPECT_EQ(s.rewardedLength, 5);

    testing_support::TempFolder folder;
    const auto bad = folder.Path() / "ads.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Load reads it. It holds four separate faults, and each must get a warning of its own.
    std::ofstream(bad)
        << R"({"fillRate": "all", "loadLatency": -1, "colour": 1, "creatives": [{"text": "no title"}]})";
    const engine::HouseAdSettings fallback = engine::HouseAdSettings::Load(bad);
    for (const char* warning : {"fillRate must be a number", "loadLatency must be at least 0",
                                "unknown field colour", "creatives[0] needs a title"})
        EXPECT_TRUE(log.Contains(bad.string() + ": " + warning)) << warning;
    // Compared with a default-constructed object, so the test holds if the default changes.
    EXPECT_EQ(fallback.loadLatency, engine::HouseAdSettings{}.loadLatency);
    EXPECT_EQ(fallback.creatives.size(), 1u) << "the default creative";
}

TEST(AdScreenViewTest, ACountdownShowsItsWholeSecondsLeftHoweverLongItIs) {
    struct Case {
        float seconds;
        const char* shown;
    };
    // Fractions round up, so 4.2 shows 5 and the display reaches 0 only when no time is left.
    // Negative, infinite and NaN values show 0. The large values would not fit an int, so the text
    // cannot be made by converting to one.
    const Case cases[] = {
        {5, "5"},
        {4.2f, "5"},
        {0.001f, "1"},
        {0, "0"},
        {-3, "0"},
        {2147483647.0f, "2147483648"},  // the nearest float above the int range
        {3e9f, "3000000000"},
        {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
        {std::numeric_limits<float>::infinity(), "0"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::AdScreenView::SecondsLeft(c.seconds), c.shown) << c.seconds;
}
