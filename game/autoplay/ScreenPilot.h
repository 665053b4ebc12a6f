#pragma once
// Plays through the screens as a player would, with pointer events at the buttons' rectangles: in
// the menu it buys the upgrades a player would (with `shop`, Autopilot::UpgradeToBuy) and presses
// play, lets the autopilot steer once the in-game screen shows, banks the money and presses next
// level after a win; after a loss it takes the 45 more seconds once (watching the rewarded ad to
// its end) and restarts through the boot scene after a second loss. It closes interstitials once they
// can be closed. It writes "level N lost" when a level is lost (the autopilot writes "level N won").
// With `openDebugger` it first holds the debug opener's area until the ad debugger opens, and closes it.
//
// It finds the buttons by what they call (UI.BuyFireMan, UI.BuyFireFightSpeed, UI.SwitchToIngame,
// UI.SAvemoney with 1, UI.LoadLvl, RewardedOffer.Show of an offer that grants UI.AddTimeToTimer,
// SceneReload.ReloadScene), so it follows the screens' content as it is bound. Between two presses it waits
// `pause` seconds of real time, so that what happens can be watched in a window.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/flow/GameData.h"

namespace engine {
class Scene;
}
namespace engine::ui {
class Button;
}

namespace firebrigade {

class Autopilot;
class Level;
class UI;

class ScreenPilot : public engine::Component {
  public:
    static constexpr float kDefaultPause = 0.4f;
    float pause = kDefaultPause;  // real seconds between presses
    float holdOffSeconds = 0;     // game seconds after the play press before the autopilot may steer
    bool openDebugger = false;    // first hold the debug area until the ad debugger opens, then close it
    bool shop = false;  // buy upgrades in the menu as the stored money allows (Autopilot::UpgradeToBuy)

    static void Reflect(engine::TypeBuilder& b);

    // Adds a pilot to a scene whose level has screens; meant for the engine's scene-loaded hooks.
    static void Attach(engine::Scene& scene, float holdOffSeconds = 0, bool openDebugger = false,
                       bool shop = false, float pause = kDefaultPause);

    void OnStart();
    void OnFrame();

    // The live, interactable button whose click calls `component`.`operation` (with `argument` when
    // given), or null.
    engine::ui::Button* ButtonCalling(const std::string& component, const std::string& operation,
                                      std::optional<int> argument = std::nullopt) const;
    engine::ui::Button* MoreTimeButton() const;
    // The menu's shop button of the upgrade to buy now, or null; also null once a press of it left
    // the progress as it was (the purchase could not apply), for the rest of the scene.
    engine::ui::Button* ShopButton();

    bool tookMoreTime() const { return tookMoreTime_; }

  private:
    void Tap(engine::Vector2 topLeftPixel);
    // Holds the debug area down until the debugger is up; true while that is under way.
    bool HoldForDebugger();
    bool PressNextButton();
    void SteerWhenPlaying();

    engine::Ref<Level> level_;
    engine::Ref<UI> ui_;
    engine::Ref<Autopilot> autopilot_;
    std::optional<engine::Vector2> pressing_;  // a finger is down here; it comes up next frame
    double nextPress_ = 0;                     // real time
    std::optional<double> playedAt_;           // game time of the play press
    bool tookMoreTime_ = false;
    std::optional<GameData> beforePurchase_;  // the progress when a shop button was last pressed
    bool shopClosed_ = false;
    bool reportedLoss_ = false;
    bool sawWin_ = false;
    bool holding_ = false;
    bool debuggerSeen_ = false;
};

}  // namespace firebrigade
