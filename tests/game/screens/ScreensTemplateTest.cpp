// The screens template as a level scene uses it: every binding resolves, nothing falls off the
// screen or overlaps on a landscape or an upright phone screen, and the controls work when pressed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/content/AssetStore.h"
#include "engine/content/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/gui/ScopedHook.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"
#include "game/Registration.h"
#include "game/flow/SaveLoad.h"
#include "game/level/Level.h"
#include "game/screens/ButtonShopContainer.h"
#include "game/screens/InterstitialBreak.h"
#include "game/screens/Timer.h"
#include "game/screens/UI.h"
#include "game/sound/Sound.h"
#include "game/sound/VolumeSlider.h"
#include "tests/engine/core/TempFolder.h"

using namespace firebrigade;

namespace {

using engine::gui::Rect;

// A level with one fire and nothing else, the sound, and the screens as every level scene has them.
const char* kScene = R"({"name": "Screens test", "objects": [
  {"name": "Fire", "id": "fire", "components": [{"type": "Fire"}]},
  {"name": "Sound", "id": "sound", "components": [{"type": "Sound", "fields": {"SoundSlider": {"ref": "volume"}}}]},
  {"name": "Level", "id": "level", "components": [{"type": "Level", "fields": {
      "levelCount": 1, "fires": [{"ref": "fire"}], "soundManager": {"ref": "sound"}}}]},
  {"name": "Screens", "template": "templates/screens.json",
   "expose": {"stick": "In Game/Joystick", "volume": "Menu/Volume/Volume Slider"},
   "components": [{"type": "UI", "fields": {"lvl": {"ref": "level"}, "sound": {"ref": "sound"}}},
                  {"type": "InterstitialBreak", "fields": {"level": {"ref": "level"}}}]}]})";

// Loads the real screens template into a small level scene and works it as a player would, with
// touches, frames and a house ad SDK set for quick ads. Load builds the scene and fills ui and
// level; Press and Frames then move it on, and the tests read labels, the save file, the scene
// index and the SDK state. The layout checks instead switch screens by hand and measure rectangles
// without running frames. The save and the volume setting live in a temporary folder, so they
// outlast a scene within one test but not the test itself.
class ScreensTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGameTypes();
        engine::Application::SetDataFolder(folder.Path());
        ASSERT_TRUE(engine::AudioSystem::Open(std::make_unique<engine::NullAudioBackend>()));
        engine::Input::Reset();
        engine::Screen::SetSize(960, 540);
        sdk.Reset();
        // Starts from the settings as loaded and overrides the timings alone: ads load without
        // delay, an interstitial can be closed at once and a rewarded ad lasts 1 s.
        engine::HouseAdSettings s = engine::HouseAdSettings::Load();
        s.initLatency = s.loadLatency = 0;
        s.interstitialCloseAfter = 0;
        s.rewardedLength = 1;
        sdk.UseSettings(s);
        hook = sdk.Attach(runner.engine());
        // The pacing between interstitials outlives a scene. Without this, one shown in an earlier
        // test could hold back the one expected after a win.
        InterstitialBreak::ResetPacing();
        runner.frameTime = 0.02f;
        // Scene changes end in an empty scene that carries the requested index, so a test can
        // check where the game went through buildIndex() without loading that level's content.
        runner.engine().SetSceneLoader(
            [](engine::Engine& en, int index) { return std::make_unique<engine::Scene>(&en, "", index); }, 9);
        // Level 1 with 700 coins, the figures the labels are checked against. The data folder was
        // redirected above, so this is written to the temporary folder, and it has to be there
        // before Load starts the components that show it.
        SaveLoad::Save(1, 700, 3, 0, 1);
    }
    void TearDown() override {
        // The scene is unloaded while the ad hook and the audio system still exist, so components
        // can use both as they are destroyed.
        runner.scene().Unload();
        hook.reset();
        sdk.Reset();
        engine::AudioSystem::Close();
        engine::Input::Reset();
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    }
    // May be called again after an unload. It replaces ui and level, and the old pointers must not
    // be used past that point. The two frames let the components start and fill their labels
    // before a test reads them.
    void Load() {
        runner.LoadSceneText(kScene, "screens test");
        ui = runner.scene().FindComponent<UI>();
        level = runner.scene().FindComponent<Level>();
        ASSERT_TRUE(ui && level);
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::Input::BeginFrame();
            runner.Step();
        }
    }
    // Returns the first match among the buttons the scene search yields, or null. A button on a
    // hidden screen is not found, and the win test relies on this to see that the bank buttons are
    // gone.
    engine::ui::Button* ButtonNamed(const std::string& name) {
        for (auto* b : runner.scene().FindComponents<engine::ui::Button>())
            if (b->object().name() == name) return b;
        return nullptr;
    }
    // A finger pressed on the middle of a widget and lifted in the next frame.
    void Press(const engine::ui::Widget* w) {
        // A null widget fails the test here instead of crashing, which also covers a name that
        // ButtonNamed did not find.
        ASSERT_NE(w, nullptr);
        const engine::Vector2 c = w->ScreenRect().center();
        // Widget rectangles count y from the top and touches from the bottom row, so a centre at y
        // = 270 on a 540 px high screen is fed as 269.
        const engine::Vector2 at{c.x, float(engine::Screen::height() - 1) - c.y};
        engine::Input::BeginFrame();
        engine::Input::FeedTouch(1, engine::PointerEvent::Type::Down, at);
        runner.Step();
        engine::Input::BeginFrame();
        engine::Input::FeedTouch(1, engine::PointerEvent::Type::Up, at);
        runner.Step();
    }
    void Press(const std::string& button) { Press(ButtonNamed(button)); }
    static bool Inside(const Rect& inner, const Rect& outer) {
        // Half a pixel of slack absorbs rounding in the layout: an edge at -0.4 still counts as
        // inside, one at -0.6 does not.
        constexpr float e = 0.5f;
        return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.xMax() <= outer.xMax() + e &&
               inner.yMax() <= outer.yMax() + e;
    }
    static bool Overlap(const Rect& a, const Rect& b) {
        // The comparisons are strict, so rectangles that merely share an edge do not overlap: one
        // ending at x = 100 and one starting at 100 are apart.
        return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
    }
    // Every widget drawn now lies on the screen and every label's text fits its rectangle.
    void ExpectEverythingOnScreen(const std::string& state) {
        const Rect screen{0, 0, float(engine::Screen::width()), float(engine::Screen::height())};
        for (const auto& entry : engine::ui::UiSystem::For(runner.scene()).Layout()) {
            const std::string name = state + ": " + entry.widget->object().name();
            EXPECT_TRUE(Inside(entry.placement.rect, screen)) << name;
            // Empty labels are skipped, as they have no text to measure.
            if (auto* label = dynamic_cast<engine::ui::Label*>(entry.widget); label && !label->text.empty()) {
                const float size = label->PixelSize(entry.placement);
                // minFontSize is in layout units and PixelSize in pixels, so the minimum is scaled
                // first: 20 units at 0.5 px per unit allow no less than 10 px.
                EXPECT_GE(size, label->minFontSize * entry.placement.unit.y)
                    << name << " shrunk below its smallest";
                // Measured at the size the label settled on, so text that has already shrunk and
                // is still too wide is caught.
                const engine::Vector2 extent =
                    engine::gui::DrawSurface::Current().MeasureText(label->text, size);
                EXPECT_LE(extent.x, entry.placement.rect.width + 0.5f) << name << " '" << label->text << "'";
            }
        }
    }
    Rect RectOf(const std::string& path) {
        engine::SceneObject* o = runner.scene().Find("Screens/" + path);
        EXPECT_NE(o, nullptr) << path;
        // A wrong path is reported once by the check above. The empty rectangle returned for it
        // then overlaps nothing on screen, so it adds no misleading failures.
        return o ? o->Find<engine::ui::Widget>()->ScreenRect() : Rect{};
    }
    void ExpectApart(const std::vector<std::string>& paths, const std::string& state) {
        // Starting j after i compares each pair once and no widget with itself: the four HUD paths
        // give 6 pairs.
        for (size_t i = 0; i < paths.size(); ++i)
            for (size_t j = i + 1; j < paths.size(); ++j)
                EXPECT_FALSE(Overlap(RectOf(paths[i]), RectOf(paths[j])))
                    << state << ": " << paths[i] << " and " << paths[j];
    }

    engine::LogCapture log;
    // Declared before the runner and so destroyed after it: the folder is still there while the
    // runner shuts down.
    testing_support::TempFolder folder;
    engine::content::HeadlessRunner runner;
    engine::AdMediation& sdk = engine::AdMediation::Get();
    std::unique_ptr<engine::ScopedHook> hook;
    UI* ui = nullptr;
    Level* level = nullptr;
};

}  // namespace

TEST_F(ScreensTemplateTest, EveryScreenFitsALandscapeAndAnUprightScreenWithoutOverlaps) {
    Load();
    // Reads what was logged since the fixture was built, so a warning raised while loading the
    // template or starting its components fails the test.
    for (const auto& line : log.Lines())
        EXPECT_NE(line.level, engine::LogLevel::Warning) << line.text;
    const std::vector<std::string> hud = {"Top Bar/Level Badge", "Top Bar/Money", "In Game/Timer Panel",
                                          "In Game/Tasks"};
    const std::vector<std::string> menu = {
        "Menu/Title",  "Menu/Play Button",    "Menu/Shop/Crew Button", "Menu/Shop/Hose Button",
        "Menu/Volume", "Top Bar/Level Badge", "Top Bar/Money"};
    struct Screen {
        const char* name;
        // A pointer to a member of UI, so one loop can switch each screen object on and off by
        // field.
        engine::Ref<engine::SceneObject> UI::*object;
        std::vector<std::string> apart;
    };
    for (auto [w, h] : {std::pair{960, 540}, std::pair{540, 960}}) {
        // No frame runs after the resize, so the rectangles must follow the screen size by
        // themselves. It also means no component gets an update in which to undo the switching
        // below.
        engine::Screen::SetSize(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        ExpectEverythingOnScreen(size + " menu");
        ExpectApart(menu, size + " menu");
        for (const Screen& s :
             {Screen{"in game", &UI::inGameGO, {}}, Screen{"success", &UI::finishSuccessScreen, {}},
              Screen{"failure", &UI::finishUnsuccessScreen, {}}}) {
            ui->menuGO->SetActive(false);
            (ui->*s.object)->SetActive(true);
            // The Next Button is normally hidden until the money is banked. It is turned on here
            // so that its place and text are measured too.
            if (s.object == &UI::finishSuccessScreen)
                runner.scene().Find("Screens/Success/Panel/Next Button")->SetActive(true);  // after banking
            ExpectEverythingOnScreen(size + " " + s.name);
            (ui->*s.object)->SetActive(false);
        }
        ui->inGameGO->SetActive(true);
        ExpectApart(hud, size + " in game");
        ExpectApart({"Top Bar/Money", "Success/Panel", "Top Bar/Level Badge"}, size + " success");
        ui->inGameGO->SetActive(false);
        // Puts the menu back, because the next screen size starts by measuring it.
        ui->menuGO->SetActive(true);
    }
}

TEST_F(ScreensTemplateTest, PlayWinBankAndNextLevelByPressingTheButtons) {
    Load();
    EXPECT_EQ(ui->lvlNumber->text, "1");
    EXPECT_EQ(ui->money[0]->text, "700");
    Press("Play Button");
    EXPECT_FALSE(ui->menuGO->activeSelf());
    EXPECT_TRUE(ui->inGameGO->activeSelf());
    // 2.6 s, just past the 2.5 s intro, so about 0.1 s has gone from the 90 s countdown. The label
    // drops the fraction: 89.9 reads 01:29.
    Frames(130);
    Timer* timer = runner.scene().FindComponent<Timer>();
    ASSERT_NE(timer, nullptr);
    EXPECT_LT(timer->currentTime, 90) << "counting down after the intro";
    EXPECT_EQ(timer->timerText->text, "01:29");

    level->AddMoney();
    level->EndLevel();
    Frames(1);
    ASSERT_TRUE(ui->finishSuccessScreen->activeSelf());
    // money[1] shows what this level earned and money[0] the total, so banking must turn 700 + 100
    // into 800 in both the save and the label.
    EXPECT_EQ(ui->money[1]->text, "100");
    Press("Bank Button");
    EXPECT_EQ(SaveLoad::Load().currentGold, 800);
    EXPECT_EQ(ui->money[0]->text, "800") << "the bank control refreshes the label too";
    EXPECT_EQ(ButtonNamed("Bank Button"), nullptr) << "banked once: the bank buttons are gone";
    Frames(1);
    // Press looks the button up at this moment, so it also proves that banking has brought the
    // Next Button up.
    Press("Next Button");
    EXPECT_EQ(SaveLoad::Load().currentLvl, 2);
    // The two frames inside Press were enough to carry out the change. The old scene is gone by
    // now, so ui, level and timer must not be used from here on.
    EXPECT_EQ(runner.engine().PendingSceneIndex(), std::nullopt) << "the scene change happened";
    EXPECT_EQ(runner.scene().buildIndex(), 2);
    EXPECT_EQ(sdk.showing(), engine::AdMediation::Showing::Interstitial) << "after a win";
}

TEST_F(ScreensTemplateTest, ALossOffersFortyFiveSecondsForAWatchedAdAndARestart) {
    Load();
    Press("Play Button");
    Frames(130);
    Timer* timer = runner.scene().FindComponent<Timer>();
    // Leaves a tenth of a second on the clock, so the 0.2 s that follow run it out and the level
    // is lost without 90 s of frames.
    timer->currentTime = 0.1f;
    Frames(10);
    ASSERT_TRUE(level->LvlFinishedUnsuccess());
    ASSERT_TRUE(ui->finishUnsuccessScreen->activeSelf());
    engine::ui::Button* more = ButtonNamed("More Time Button");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->interactable) << "a rewarded ad is ready";
    Press(more);
    EXPECT_EQ(sdk.showing(), engine::AdMediation::Showing::Rewarded);
    Frames(60);  // the 1 s ad runs to its end
    ASSERT_TRUE(sdk.rewardGranted());
    // 8.5 s is far longer than the 2.5 s intro, so if the grant came when the reward was earned,
    // the intro would be over and the countdown running by the time the ad closes.
    Frames(425);  // and is kept open 8.5 s longer: nothing of the granted time may pass behind it
    engine::SceneObject* intro = runner.scene().Find("Screens/Intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(ui->finishUnsuccessScreen->activeSelf()) << "the failure screen stays under the ad";
    EXPECT_FALSE(intro->activeSelf()) << "no intro behind the ad";
    EXPECT_TRUE(level->LvlFinishedUnsuccess());
    EXPECT_EQ(timer->currentTime, 0);
    // A copy taken before the press, so Down and Up land on the same point whatever the SDK does
    // with its button in between.
    const auto close = sdk.CloseButtonRect();
    ASSERT_TRUE(close);
    engine::Input::BeginFrame();
    engine::Input::FeedTouch(2, engine::PointerEvent::Type::Down,
                             {close->center().x, 539 - close->center().y});
    runner.Step();
    engine::Input::BeginFrame();
    engine::Input::FeedTouch(2, engine::PointerEvent::Type::Up, {close->center().x, 539 - close->center().y});
    runner.Step();
    // The grant arrives with the closing tap: the loss is withdrawn, the play screen returns and
    // the clock is set to 45 s, all before another frame is run.
    EXPECT_FALSE(level->LvlFinishedUnsuccess());
    EXPECT_FALSE(ui->finishUnsuccessScreen->activeSelf());
    EXPECT_TRUE(ui->inGameGO->activeSelf());
    EXPECT_TRUE(intro->activeSelf()) << "the intro is seen once the ad is closed";
    EXPECT_EQ(timer->currentTime, 45);
    Frames(120);  // 2.4 s of the 2.5 s intro
    EXPECT_EQ(timer->currentTime, 45) << "the countdown waits for the intro";
    Frames(60);
    EXPECT_FALSE(intro->activeSelf());
    // 120 + 60 frames are 3.6 s, less the 2.5 s intro leaves 1.1 s of countdown. The tolerance of
    // 0.05 s allows for two frames either way.
    EXPECT_NEAR(timer->currentTime, 45 - 1.1f, 0.05f) << "a new countdown runs from the full 45 s";

    // Runs the clock out a second time, to reach the failure screen again and try its other way
    // out.
    timer->currentTime = 0.1f;
    Frames(10);
    ASSERT_TRUE(ui->finishUnsuccessScreen->activeSelf());
    Press("Restart Button");
    EXPECT_EQ(runner.scene().buildIndex(), 0) << "back through the boot scene";
}

TEST_F(ScreensTemplateTest, TheVolumeSliderIsKeptForTheNextRun) {
    Load();
    auto* volume = runner.scene().Find("Screens/Menu/Volume/Volume Slider")->Find<engine::ui::Slider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_FLOAT_EQ(volume->value, 0.8f) << "the default on a first run";
    EXPECT_EQ(runner.scene().FindComponent<Sound>()->SoundSlider.Get(), volume);
    const Rect r = volume->ScreenRect();
    // A quarter of the way along the slider, at mid height, so the tap should set the value to
    // 0.25. The y is flipped as in Press.
    const engine::Vector2 at{r.x + r.width * 0.25f, float(539) - r.center().y};
    engine::Input::BeginFrame();
    engine::Input::FeedTouch(1, engine::PointerEvent::Type::Down, at);
    runner.Step();
    engine::Input::BeginFrame();
    engine::Input::FeedTouch(1, engine::PointerEvent::Type::Up, at);
    runner.Step();
    EXPECT_NEAR(volume->value, 0.25f, 0.01f);
    // With nothing stored the fallback of -1 is far from 0.25, so a setting that was never written
    // fails the check.
    EXPECT_NEAR(VolumeSlider::Stored().value_or(-1), 0.25f, 0.01f);
    EXPECT_NEAR(runner.scene().FindComponent<Sound>()->Volume(), 0.25f, 0.01f);

    // Unloading destroys the slider and the sound, leaving the stored setting to bring 0.25 back.
    // The volume pointer is dead after this, so the slider is looked up again.
    runner.scene().Unload();
    Load();  // the next run
    EXPECT_NEAR(runner.scene().Find("Screens/Menu/Volume/Volume Slider")->Find<engine::ui::Slider>()->value,
                0.25f, 0.01f);
}

// What a viewer of the file sees, before any component runs, is what a first run shows: the starting
// crew and hose levels, and shop buttons that 0 coins cannot buy from.
TEST_F(ScreensTemplateTest, AsWrittenTheShopShowsAFirstRun) {
    // Load is not called here: the template is read on its own and no frame runs, so the 700 coins
    // saved in SetUp cannot affect what the buttons show.
    engine::content::AssetStore store(engine::Application::ContentFolder());
    engine::SceneObject& screens = store.LoadTemplate("templates/screens.json");
    const GameData first = GameData::Defaults();
    // The checks below expect the locked look, which is right only while the starting coins fall
    // short of the price. Should the defaults change, the test stops here with the real cause.
    ASSERT_LT(first.currentGold, ButtonShopContainer::kPrice);
    const auto buttons = screens.FindAllInChildren<ButtonShopContainer>(true);
    ASSERT_EQ(buttons.size(), 2u);
    for (const ButtonShopContainer* b : buttons) {
        SCOPED_TRACE(b->object().name());
        ASSERT_TRUE(b->countText && b->locked && b->unlocked);
        // fireMen tells the two buttons apart: when set, the label must match the starting crew,
        // otherwise the starting hose level.
        EXPECT_EQ(b->countText->text,
                  std::to_string(b->fireMen ? first.currentFiremen : first.fireFightSpeed));
        EXPECT_TRUE(b->locked->activeSelf()) << "the look of a button the money does not cover";
        EXPECT_FALSE(b->unlocked->activeSelf());
    }
}
