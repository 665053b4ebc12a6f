// The screen controller: the wiring at the start, the intro in real time, the countdown that loses
// the level, the end screens, the shop and money labels, and the in-game screen's switch.

#include <gtest/gtest.h>

#include "ScreensTest.h"
#include "engine/core/Time.h"

using namespace firebrigade;

namespace {

// The base fixture supplies the stored game, the scene and pointers such as ui, level and timer;
// this class fixes the state that the tests' literal numbers come from. A test that needs other
// contents builds a new scene for itself.
class UITest : public ScreensTest {
  protected:
    // The save is written before the scene is built and stepped, since the labels must show it
    // once the wiring has run. Store(4, 700, 3) means level 4, 700 gold and 3 firemen; Build(2, 1)
    // gives two fires and one cat.
    void SetUp() override {
        ScreensTest::SetUp();
        Store(4, 700, 3);
        Build(2, 1);
        Step();  // the start: wiring
    }
    bool Shown(const engine::Ref<engine::SceneObject>& o) const { return o->activeSelf(); }
    static constexpr int kIntroFrames = 125;  // 2.5 s of 0.02 s frames
};

}  // namespace

TEST_F(UITest, TheStartFillsThePanelsAndLabelsAndEveryPanelCountsTheRemovals) {
    EXPECT_EQ(Text(inGamePanel->fire->text), "2");
    EXPECT_EQ(Text(endPanel->fire->text), "2/2");
    EXPECT_EQ(Text(inGamePanel->cats->text), "1");
    EXPECT_TRUE(inGamePanel->hostages->tickIcon->activeSelf()) << "no hostages: done from the start";
    EXPECT_EQ(Text(ui->lvlNumber), "4");
    EXPECT_EQ(Text(ui->money[0]), "700");

    // The removals are made on the level alone, so a change in both panels proves that each is
    // wired to it. The end panel keeps the total and lowers only the second number, 2/2 to 2/1,
    // while the in-game panel shows just what is left.
    level->DecreaseCats(level->cats[0]);
    level->DecreaseFire(level->fires[0]);
    EXPECT_EQ(inGamePanel->cats->count, 0);
    EXPECT_EQ(endPanel->cats->count, 0);
    EXPECT_EQ(Text(endPanel->fire->text), "2/1");
    EXPECT_EQ(Text(inGamePanel->fire->text), "1");
}

TEST_F(UITest, TheIntroWaitsRealTimeEvenWithTheClockStoppedThenStartsTheCountdown) {
    // At scale 0 game time stands still, so an intro that waited on game time would never end, and
    // the steps below would find no countdown.
    e.time().timeScale = 0;
    ui->SwitchToIngame(true);
    EXPECT_FALSE(Shown(ui->menuGO));
    EXPECT_TRUE(Shown(ui->inGameGO));
    EXPECT_TRUE(ui->ReadySetGo->object().activeSelf());
    // The end of the intro is pinned from both sides: after 124 frames it must still be up, and
    // the single step below is the 125th.
    Step(kIntroFrames - 1);
    EXPECT_EQ(Text(timer->timerText), "01:00") << "the timer shows its time once its screen is up";
    EXPECT_EQ(timer->RunningSequenceCount(), 0) << "still in the intro";
    EXPECT_TRUE(ui->ReadySetGo->object().activeSelf());
    Step(1);
    EXPECT_EQ(timer->RunningSequenceCount(), 1) << "the countdown runs (and waits, the clock being stopped)";
    EXPECT_FALSE(ui->ReadySetGo->object().activeSelf());
    EXPECT_EQ(timer->currentTime, 60);
}

// Neither call cancels the other, so each intro ends in a countdown of its own, and both take time
// from the same currentTime. The 50 frames are 1 s, and two countdowns remove 2 s in them.
TEST_F(UITest, TwoIntrosStartTwoCountdownsAndTheTimeRunsTwiceAsFast) {
    ui->SwitchToIngame(true);
    ui->SwitchToIngame(true);
    Step(kIntroFrames);
    const float atStart = timer->currentTime;
    Step(50);
    EXPECT_NEAR(atStart - timer->currentTime, 2.0f, 1e-3f) << "one second of frames took two";
}

TEST_F(UITest, ARunningOutTimerLosesTheLevelAndMoreTimeAndANewCountdownCanLoseItAgain) {
    int losses = 0;
    level->OnLoose += [&] { ++losses; };
    timer->initialTime = 1;
    // The new initialTime takes effect through the reset, which has to come before the countdown
    // starts. The 60 frames after the intro are 1.2 s, enough for a countdown of 1 s to run out.
    timer->ResetTimer();
    ui->SwitchToIngame(true);
    Step(kIntroFrames + 60);
    EXPECT_EQ(losses, 1);
    EXPECT_TRUE(level->LvlFinishedUnsuccess());
    EXPECT_TRUE(Shown(ui->finishUnsuccessScreen));
    EXPECT_FALSE(Shown(ui->inGameGO));
    EXPECT_FALSE(sound->object().activeSelf()) << "the effects are silenced";
    EXPECT_EQ(log.Count("unsuccess called"), 1);

    ui->AddTimeToTimer();
    EXPECT_FALSE(level->LvlFinishedUnsuccess());
    EXPECT_FALSE(timer->timerEnded);
    EXPECT_EQ(timer->currentTime, 45);
    EXPECT_TRUE(Shown(ui->finishUnsuccessScreen)) << "it hides nothing by itself";
    EXPECT_TRUE(sound->object().activeSelf()) << "the level plays on with its effects";
    // 100 frames are 2 s, so a countdown started by the added time would have brought the value
    // visibly below 45.
    Step(100);
    EXPECT_EQ(timer->currentTime, 45) << "and starts no countdown";

    ui->finishUnsuccessScreen->SetActive(false);  // as the control that grants the time does
    // One second in place of the 45 just granted lets the second loss arrive within the same 60
    // frames.
    timer->currentTime = 1;
    ui->SwitchToIngame(true);
    Step(kIntroFrames + 60);
    EXPECT_EQ(losses, 2);
    EXPECT_TRUE(Shown(ui->finishUnsuccessScreen));
    EXPECT_EQ(log.Count("unsuccess called"), 2);
}

TEST_F(UITest, TheMenuAndTheTutorialOverlaySwitchWithPlayAndTheIntroStartsEitherWay) {
    struct Case {
        const char* what;
        bool overlay;  // the level has a tutorial overlay
        bool inGame;
    };
    const Case cases[] = {
        {"to play, with an overlay", true, true},
        {"to the menu, with an overlay", true, false},
        {"to play, without an overlay", false, true},
        {"to the menu, without an overlay", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case keeps countdowns and switches of the previous one out of the
        // counts; Build then provides the objects that the rest of the loop uses.
        e.SetScene(std::make_unique<engine::Scene>(&e));
        Build(1, 0);
        engine::SceneObject* overlay = nullptr;
        if (c.overlay) {
            overlay = Object("Tutorial Overlay", engine::Vector3(0), &ui->transform());
            overlay->SetActive(!c.inGame);  // the other way round first
            ui->tutorial = overlay;
        }
        // The menu starts in the state opposite to the expected one, so a switch that did nothing
        // would fail here.
        ui->menuGO->SetActive(c.inGame);
        Step();
        ui->SwitchToIngame(c.inGame);
        EXPECT_EQ(Shown(ui->menuGO), !c.inGame);
        if (overlay) {
            EXPECT_EQ(overlay->activeSelf(), c.inGame);
        }
        EXPECT_TRUE(Shown(ui->inGameGO)) << "the intro runs in every case";
        EXPECT_TRUE(ui->ReadySetGo->object().activeSelf());
        Step(kIntroFrames);
        EXPECT_EQ(timer->RunningSequenceCount(), 1) << "and starts the countdown";

        // Both directions are tried, ending where the case began. Without an overlay the two calls
        // only have to leave the menu as it was.
        ui->TurnTutorial(!c.inGame);
        if (overlay) {
            EXPECT_EQ(overlay->activeSelf(), !c.inGame);
        }
        ui->TurnTutorial(c.inGame);
        if (overlay) {
            EXPECT_EQ(overlay->activeSelf(), c.inGame);
        }
        EXPECT_EQ(Shown(ui->menuGO), !c.inGame) << "the overlay's switch leaves the menu alone";
    }
}

TEST_F(UITest, MoreTimeBringsTheEffectsBackOnlyWhenPlayResumesAfterALoss) {
    struct Case {
        const char* what;
        bool lose, win;
        bool soundAfter;
    };
    // Only a loss that stands alone brings the sound back: in the third case the win that follows
    // the loss decides, and the effects stay silent. The last case checks that more time during
    // play does not switch them off.
    const Case cases[] = {
        {"lost", true, false, true},
        {"won", false, true, false},
        {"lost, then won", true, true, false},
        {"still playing", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.SetScene(std::make_unique<engine::Scene>(&e));
        Build(1, 0);
        Step();
        if (c.lose) level->LvlFinishedUnsuccess(true);
        if (c.win) {
            // A win is requested here and takes a frame to be carried through, whereas the loss
            // above is set directly.
            level->EndLevel();
            Step();
        }
        ASSERT_EQ(sound->object().activeSelf(), !c.lose && !c.win) << "an end silences the effects";
        ui->AddTimeToTimer();
        EXPECT_EQ(sound->object().activeSelf(), c.soundAfter);
    }
}

TEST_F(UITest, AWinStopsTheTimerAndShowsTheMoneyEarnedBeforeAnyBanking) {
    ui->SwitchToIngame(true);
    Step(kIntroFrames + 10);
    // Each call earns 100, so money[1] must read 200 while the save still holds 700. Banking then
    // brings the save to 900.
    level->AddMoney();
    level->AddMoney();
    level->EndLevel();
    Step();
    ASSERT_TRUE(level->LvlFinishedSuccess());
    EXPECT_EQ(timer->RunningSequenceCount(), 0) << "the countdown stopped";
    EXPECT_TRUE(Shown(ui->finishSuccessScreen));
    EXPECT_FALSE(Shown(ui->inGameGO));
    EXPECT_EQ(Text(ui->money[1]), "200");
    EXPECT_FALSE(sound->object().activeSelf());

    ui->SAvemoney(1);
    EXPECT_EQ(SaveLoad::Load().currentGold, 900);
    EXPECT_EQ(Text(ui->money[0]), "700") << "banking leaves the stored-money label alone";
    ui->ChangeMoneyText();
    EXPECT_EQ(Text(ui->money[0]), "900");
}

TEST_F(UITest, ThePurchasesRefreshTheMoneyLabelAndTheStickSwitchRespectsTheMenu) {
    // A text that no refresh would write shows that the label is rewritten even when the purchase
    // is refused.
    ui->money[0]->SetText("stale");
    Store(4, 100, 3);
    ui->BuyFireMan();  // not enough money: nothing bought, the label still refreshed
    EXPECT_EQ(SaveLoad::Load().currentFiremen, 3);
    EXPECT_EQ(Text(ui->money[0]), "100");
    // The fourth value is the speed level. The purchase raises it from 1 to 2 and takes 500,
    // leaving 100 of the 600.
    Store(4, 600, 3, 1);
    ui->BuyFireFightSpeed();
    EXPECT_EQ(SaveLoad::Load(), GameData(4, 100, 3, 2, 0));
    EXPECT_EQ(Text(ui->money[0]), "100");

    // The argument is inverted: false shows the in-game screen and true hides it. While the menu
    // is up, false must not bring the screen out behind it.
    ui->TurnOffJoystick(false);
    EXPECT_FALSE(Shown(ui->inGameGO)) << "the menu is up: nothing changes";
    ui->menuGO->SetActive(false);
    ui->TurnOffJoystick(false);
    EXPECT_TRUE(Shown(ui->inGameGO));
    ui->TurnOffJoystick(true);
    EXPECT_FALSE(Shown(ui->inGameGO));
}
