/*
 * Works a level's screens with a synthetic finger, as a player would. OnFrame first switches the
 * autopilot on or off and notes a win or loss; then it does at most one thing: hold for the
 * debugger, lift the finger, close an ad or press the next button. A tap thus spans frames, Down
 * in one and Up in a later one, and nextPress_ spaces the presses by `pause` real seconds. The
 * first press on play sets playedAt_, which ends shopping and starts the hold-off before steering.
 */
#include "game/autoplay/ScreenPilot.h"

#include <algorithm>
#include <string>

#include "engine/ads/AdMediation.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/HoldArea.h"
#include "game/autoplay/Autopilot.h"
#include "game/flow/SaveLoad.h"
#include "game/level/Level.h"
#include "game/screens/RewardedOffer.h"
#include "game/screens/ShowDebugger.h"
#include "game/screens/UI.h"

namespace firebrigade {

namespace {

// The pilot's finger: a platform id no real touch uses.
constexpr long long kFinger = 0x5C7EE9;

// Without an argument, component and operation decide. With one, the call must also carry an int
// of that value: asked for 1, a call with 2 or with another type of argument does not match.
bool Calls(const std::vector<engine::ui::Call>& calls, const std::string& component,
           const std::string& operation, std::optional<int> argument) {
    for (const auto& c : calls) {
        if (c.component != component || c.operation != operation) continue;
        if (!argument) return true;
        if (const int* given = std::get_if<int>(&c.argument); given && *given == *argument) return true;
    }
    return false;
}

// A rect without width is passed over, because the tap goes to the rect's centre.
bool Usable(const engine::ui::Button* b) {
    return b && b->IsLive() && b->interactable && b->ScreenRect().width > 0;
}

}  // namespace

void ScreenPilot::Reflect(engine::TypeBuilder& b) {
    b.Field("pause", &ScreenPilot::pause)
        .Field("holdOffSeconds", &ScreenPilot::holdOffSeconds)
        .Field("openDebugger", &ScreenPilot::openDebugger)
        .Field("shop", &ScreenPilot::shop);
}

void ScreenPilot::Attach(engine::Scene& scene, float holdOffSeconds, bool openDebugger, bool shop,
                         float pause) {
    if (!scene.FindComponent<UI>(true) || !scene.FindComponent<Level>()) return;
    auto* pilot = scene.CreateObject("Screen Pilot")->AddComponent<ScreenPilot>();
    // OnStart already uses `pause`, so these fields must be set before it runs.
    pilot->holdOffSeconds = holdOffSeconds;
    pilot->openDebugger = openDebugger;
    pilot->shop = shop;
    pilot->pause = pause;
}

void ScreenPilot::OnStart() {
    level_ = scene().FindComponent<Level>();
    ui_ = scene().FindComponent<UI>(true);
    // Looked up just once, so an autopilot added to the scene later would not be switched by
    // SteerWhenPlaying.
    autopilot_ = scene().FindComponent<Autopilot>();
    nextPress_ = engine::Time::State().realSeconds + pause;
}

engine::ui::Button* ScreenPilot::ButtonCalling(const std::string& component, const std::string& operation,
                                               std::optional<int> argument) const {
    for (engine::ui::Button* b : scene().FindComponents<engine::ui::Button>())
        if (Usable(b) && Calls(b->onClick, component, operation, argument)) return b;
    return nullptr;
}

// Other rewarded offers may be opened by the same "Show" call, so the button is told by its
// reward: its target must carry an offer whose onRewarded calls UI.AddTimeToTimer.
engine::ui::Button* ScreenPilot::MoreTimeButton() const {
    for (engine::ui::Button* b : scene().FindComponents<engine::ui::Button>()) {
        if (!Usable(b) || !Calls(b->onClick, "RewardedOffer", "Show", std::nullopt)) continue;
        for (const auto& c : b->onClick)
            if (c.operation == "Show" && c.target)
                if (const RewardedOffer* offer = c.target->Find<RewardedOffer>();
                    offer && Calls(offer->onRewarded, "UI", "AddTimeToTimer", std::nullopt))
                    return b;
    }
    return nullptr;
}

// Call it only when a press can follow, because each call stores the progress for the next one to
// compare with. Null sends PressNextButton on to the play button.
engine::ui::Button* ScreenPilot::ShopButton() {
    if (!shop || shopClosed_ || playedAt_) return nullptr;
    const GameData stored = SaveLoad::Load();
    // Progress unchanged since the last call means that the last press bought nothing, or that
    // there was nothing to buy. The shop then closes for good, which keeps the pilot from pressing
    // a dead button forever.
    if (beforePurchase_ && *beforePurchase_ == stored) {
        shopClosed_ = true;
        return nullptr;
    }
    beforePurchase_ = stored;
    switch (Autopilot::UpgradeToBuy(stored)) {
        case Autopilot::Upgrade::FireMan:
            return ButtonCalling("UI", "BuyFireMan");
        case Autopilot::Upgrade::FireFightSpeed:
            return ButtonCalling("UI", "BuyFireFightSpeed");
        case Autopilot::Upgrade::None:
            break;
    }
    return nullptr;
}

void ScreenPilot::Tap(engine::Vector2 p) {
    // Rects and touches count y from opposite edges: on a screen 720 high, 0 becomes 719 and 100
    // becomes 619.
    const engine::Vector2 at{p.x, static_cast<float>(engine::Screen::height() - 1) - p.y};
    engine::Input::FeedTouch(kFinger, engine::PointerEvent::Type::Down, at);
    pressing_ = at;
    nextPress_ = engine::Time::State().realSeconds + pause;
}

// True means that the debugger has used up this frame and OnFrame must do nothing more. Once
// debuggerSeen_ is set it returns false at once.
bool ScreenPilot::HoldForDebugger() {
    if (!openDebugger || debuggerSeen_) return false;
    if (engine::AdMediation::Get().showing() == engine::AdMediation::Showing::Debugger) {
        engine::Input::FeedTouch(kFinger, engine::PointerEvent::Type::Up, *pressing_);
        pressing_.reset();
        holding_ = false;
        debuggerSeen_ = true;
        nextPress_ = engine::Time::State().realSeconds + pause;
        return true;
    }
    if (holding_) return true;
    for (ShowDebugger* opener : scene().FindComponents<ShowDebugger>())
        if (auto* area = opener->object().Find<engine::ui::HoldArea>(); area && area->IsLive()) {
            Tap(area->ScreenRect().center());  // the finger stays down until the debugger is up
            holding_ = true;
            return true;
        }
    debuggerSeen_ = true;  // no debug area on these screens
    return false;
}

void ScreenPilot::SteerWhenPlaying() {
    if (!autopilot_ || !level_) return;
    // The autopilot steers the stick only while a player could: the in-game screen is up and the
    // hold-off has passed. It keeps running once the level is won, to report the win.
    const bool stickShown = ui_ && ui_->inGameGO && ui_->inGameGO->activeInHierarchy();
    // Not yet playing counts as held off. With a hold-off of 3, play pressed at time 10 gives the
    // stick to the autopilot from time 13.
    const bool heldOff = !playedAt_ || engine::Time::State().time - *playedAt_ < holdOffSeconds;
    autopilot_->SetEnabled(level_->LvlFinishedSuccess() || (stickShown && !heldOff));
}

bool ScreenPilot::PressNextButton() {
    using engine::ui::Button;
    Button* b = nullptr;
    const bool won = level_ && level_->LvlFinishedSuccess();
    const bool lost = level_ && level_->LvlFinishedUnsuccess();
    if (won) {
        // After a win the button that saves with argument 1 comes first; the one that loads a
        // level is the fallback.
        b = ButtonCalling("UI", "SAvemoney", 1);
        if (!b) b = ButtonCalling("UI", "LoadLvl");
    } else if (lost) {
        // More time is taken at most once by a pilot; after that, or without such an offer, a loss
        // leads to reloading the scene.
        if (!tookMoreTime_ && (b = MoreTimeButton())) tookMoreTime_ = true;
        if (!b) b = ButtonCalling("SceneReload", "ReloadScene");
    } else if ((b = ShopButton())) {
        // Before play, the upgrades a player would buy, one press at a time.
    } else if ((b = ButtonCalling("UI", "SwitchToIngame", std::nullopt))) {
        // Keeps the time of the first press, so pressing play again does not restart the hold-off.
        if (!playedAt_) playedAt_ = engine::Time::State().time;
    }
    if (!b) return false;
    Tap(b->ScreenRect().center());
    return true;
}

void ScreenPilot::OnFrame() {
    SteerWhenPlaying();
    const double now = engine::Time::State().realSeconds;
    // Compares both ways because a loss can be taken back, as by more time: the flag then falls,
    // and a second loss is logged again.
    if (level_ && level_->LvlFinishedUnsuccess() != reportedLoss_) {
        reportedLoss_ = level_->LvlFinishedUnsuccess();
        if (reportedLoss_) engine::Log::Info("level " + std::to_string(level_->levelCount) + " lost");
        nextPress_ = std::max(nextPress_, now + pause);  // a new screen: a look at it first
    }
    if (level_ && level_->LvlFinishedSuccess() && !sawWin_) {
        sawWin_ = true;
        nextPress_ = std::max(nextPress_, now + pause);
    }
    // While holding, this runs even before nextPress_; otherwise the release below would lift the
    // finger on the next frame and break off the hold.
    if ((holding_ || now >= nextPress_) && HoldForDebugger()) return;
    // The release does not wait for nextPress_, so a tap stays short however long the pause is.
    if (pressing_) {
        engine::Input::FeedTouch(kFinger, engine::PointerEvent::Type::Up, *pressing_);
        pressing_.reset();
        return;
    }
    if (now < nextPress_) return;

    engine::AdMediation& ads = engine::AdMediation::Get();
    if (ads.showing() != engine::AdMediation::Showing::Nothing) {
        // A rewarded ad is watched to its end; anything else is closed as soon as it can be.
        const bool waitForReward =
            ads.showing() == engine::AdMediation::Showing::Rewarded && !ads.rewardGranted();
        // Without a close button the pilot just waits. An open debugger is closed here too, as it
        // is not a rewarded ad.
        if (const auto close = ads.CloseButtonRect(); close && !waitForReward) Tap(close->center());
        // Returns even when nothing was tapped, so the buttons of the game's screens are left
        // alone while an ad is up.
        return;
    }
    PressNextButton();
}

}  // namespace firebrigade
