// The screen parts that reach the ad SDK: the debug opener's hold, rewarded offers that grant only a
// watched ad, and the paced interstitial between levels.

#include <gtest/gtest.h>

#include <memory>

#include "ScreensTest.h"
#include "engine/ads/AdMediation.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HoldArea.h"
#include "engine/ui/Operations.h"
#include "game/Registration.h"
#include "game/screens/InterstitialBreak.h"
#include "game/screens/RewardedOffer.h"
#include "game/screens/ShowDebugger.h"
#include "game/services/HomeScreen.h"

using namespace firebrigade;

namespace {

using Showing = engine::AdMediation::Showing;

// Drives the ad-facing components through whole engine frames against the house ad SDK, with
// touches fed by hand. The SDK object and the interstitial pacing are shared by the whole process,
// so SetUp and TearDown reset the SDK and SetUp clears the pacing. Frame starts an input frame,
// feeds it and steps 0.02 s, so the tests express durations as frame counts: 50 frames make one
// second.
class AdControlsTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        RegisterGameTypes();
        engine::Input::Reset();
        engine::Screen::SetSize(960, 540);
        sdk.Reset();
        engine::HouseAdSettings s;
        // Zero latencies make an ad available within a frame or so, and interstitialCloseAfter 0
        // gives an interstitial its close button at once. A rewarded ad lasts 1 s, which is 50
        // frames.
        s.initLatency = 0;
        s.loadLatency = 0;
        s.interstitialCloseAfter = 0;
        s.rewardedLength = 1;
        sdk.UseSettings(s);
        hook = sdk.Attach(e);
        InterstitialBreak::ResetPacing();
        canvas = Object("Canvas")->AddComponent<engine::ui::Canvas>();
    }
    void TearDown() override {
        // The scene goes first, while the SDK is still attached to the engine, so components are
        // torn down with everything they use in place. Then the hook is released and the SDK state
        // cleared.
        e.scene().Unload();
        hook.reset();
        sdk.Reset();
        engine::Input::Reset();
        ScreensTest::TearDown();
    }
    // One frame of 0.02 s with the input fed by `feed`.
    void Frame(const std::function<void()>& feed = {}) {
        // BeginFrame must come before the feed, so that the touch belongs to the frame that Step
        // then runs.
        engine::Input::BeginFrame();
        if (feed) feed();
        Step();
    }
    // Frames with nothing fed, each starting an input frame as a window would.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Touch(engine::PointerEvent::Type type, engine::Vector2 topLeft, long long finger = 3) {
        // Callers give points from the top left, while touches count y from the bottom row. On the
        // 540 px high screen y = 100 becomes 439.
        engine::Input::FeedTouch(finger, type, {topLeft.x, 539 - topLeft.y});
    }
    void CloseTheCard() {
        ASSERT_TRUE(sdk.CloseButtonRect());
        const engine::Vector2 at = sdk.CloseButtonRect()->center();
        // Finger 3 may still be down on the hold area, so the card is closed by finger 4 and the
        // hold is left unbroken. Down and Up need separate frames to make a press.
        Frame([&] { Touch(engine::PointerEvent::Type::Down, at, 4); });  // a finger of its own
        Frame([&] { Touch(engine::PointerEvent::Type::Up, at, 4); });
    }
    HomeScreen* StartAds() {
        auto* home = Object("Ads")->AddComponent<HomeScreen>();
        Frame();
        return home;
    }

    engine::AdMediation& sdk = engine::AdMediation::Get();
    std::unique_ptr<engine::ScopedHook> hook;
    engine::ui::Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(AdControlsTest, HoldingTheDebugAreaPastFiveSecondsOfGameTimeOpensTheDebuggerOnce) {
    auto* area =
        Object("Debug", engine::Vector3(0), &canvas->transform())->AddComponent<engine::ui::HoldArea>();
    area->anchorMin = area->anchorMax = area->pivot = {0, 0};
    area->size = {400, 400};  // 200 x 200 px in the top-left corner
    auto* opener = area->object().AddComponent<ShowDebugger>();
    auto press = [&] { Frame([&] { Touch(engine::PointerEvent::Type::Down, {100, 100}); }); };
    auto release = [&] { Frame([&] { Touch(engine::PointerEvent::Type::Up, {100, 100}); }); };

    press();
    // The press itself ran one frame, so 244 more make 245 frames, or 4.9 s, just short of the
    // limit.
    Frames(244);  // 4.9 s held
    EXPECT_EQ(sdk.showing(), Showing::Nothing);
    release();
    press();  // counting starts again from 0
    Frames(244);
    EXPECT_EQ(sdk.showing(), Showing::Nothing);
    EXPECT_TRUE(opener->pressing);
    // 1 + 244 + 7 = 252 frames, or 5.04 s, since the second press. Had the first 4.9 s counted
    // too, the debugger would have opened long before.
    Frames(7);
    EXPECT_EQ(sdk.showing(), Showing::Debugger) << "the first frame past 5 s";
    EXPECT_FALSE(opener->pressing);
    EXPECT_EQ(opener->timer, 0);
    CloseTheCard();
    // 8 s more with the finger still down, enough for a second opening if the timer had started
    // again.
    Frames(400);  // the first finger never came up
    EXPECT_EQ(sdk.showing(), Showing::Nothing) << "once per hold";
    release();

    e.time().timeScale = 0;
    press();
    Frames(600);
    EXPECT_EQ(sdk.showing(), Showing::Nothing) << "a stopped game clock never completes the hold";
    EXPECT_EQ(opener->timer, 0);
}

TEST_F(AdControlsTest, ARewardedOfferGrantsItsCallsOnlyForAnAdWatchedToTheEnd) {
    engine::SceneObject* prize = Object("Prize");
    // The prize starts hidden, so its becoming active is the sign that the offer's calls have run.
    prize->SetActive(false);
    auto* button =
        Object("Offer", engine::Vector3(0), &canvas->transform())->AddComponent<engine::ui::Button>();
    auto* offer = button->object().AddComponent<RewardedOffer>();
    offer->button = button;
    offer->placement = "more_time";
    offer->onRewarded = {
        {prize, "", "SetActive", true, engine::ui::Operations::Get().FindObjectOperation("SetActive")}};
    Frame();
    EXPECT_FALSE(button->interactable) << "no ad ready yet";
    offer->homeScreen = StartAds();
    Frame();
    EXPECT_TRUE(button->interactable);

    offer->Show();
    EXPECT_TRUE(offer->waiting());
    Frames(20);  // 0.4 s of a 1 s ad
    CloseTheCard();
    EXPECT_FALSE(prize->activeSelf()) << "closed early: nothing granted";
    EXPECT_FALSE(offer->waiting());

    Frame();  // the next ad loaded on dismissal
    offer->Show();
    // 1.2 s outlasts the 1 s ad, so the reward is earned while the card is still open. Granting
    // has to wait for the close.
    Frames(60);
    EXPECT_TRUE(offer->rewarded());
    EXPECT_FALSE(prize->activeSelf()) << "watched, but the ad still covers the screen";
    CloseTheCard();
    EXPECT_TRUE(prize->activeSelf()) << "granted as the ad closed";
    EXPECT_FALSE(offer->waiting());
    // Both flags must clear, or a later ad closed early could still pay out on the old reward.
    EXPECT_FALSE(offer->rewarded());
    EXPECT_EQ(offer->homeScreen->rewardedPlace, "more_time");
}

TEST_F(AdControlsTest, TheInterstitialBetweenLevelsWaitsForAWinAndAMinute) {
    Build(1, 0);  // a level with one fire: not won yet
    auto* pause = Object("Break")->AddComponent<InterstitialBreak>();
    pause->homeScreen = StartAds();
    pause->level = level;
    Frame();
    pause->Show();
    EXPECT_EQ(sdk.showing(), Showing::Nothing) << "not before the level is won";

    level->EndLevel();
    Frame();
    ASSERT_TRUE(level->LvlFinishedSuccess());
    pause->Show();
    EXPECT_EQ(sdk.showing(), Showing::Interstitial);
    EXPECT_EQ(pause->homeScreen->interPlace, "level_end");
    CloseTheCard();
    Frame();
    pause->Show();
    EXPECT_EQ(sdk.showing(), Showing::Nothing) << "not again within a minute";
    // Together with the frames that closed the card, this puts more than 60 s between the first
    // interstitial and the next Show.
    Frames(3000);  // 60 s
    // From here a new load finds no ad. Asking for one while another is ready must not throw the
    // ready one away, which the next Show proves.
    sdk.settings().fillRate = 0;
    pause->homeScreen->LoadInterstitial();
    pause->Show();
    EXPECT_EQ(sdk.showing(), Showing::Interstitial) << "the ready one is still there";
    CloseTheCard();  // the next load finds nothing
    Frame();
    pause->Show();
    EXPECT_EQ(sdk.showing(), Showing::Nothing);
    EXPECT_EQ(pause->homeScreen->interPlace, "level_end");
}
