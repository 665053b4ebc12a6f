#pragma once
// A reward offered for watching a rewarded ad: its button asks the level's ad manager to show one for
// `placement` (Show), and its bound calls `onRewarded` run when that ad, having played to the end, is
// closed: not when it is closed early, and not while it still covers the screen (the reward comes as
// the ad reaches its end, and the player may keep it open for a while; more time or doubled money
// granted then would run out or be counted unseen behind it). While no rewarded ad is ready its
// button is shown disabled.

#include <string>
#include <vector>

#include "engine/ads/AdCallback.h"
#include "engine/core/Component.h"
#include "engine/ui/Call.h"

namespace engine::ui {
class Button;
}

namespace firebrigade {

class HomeScreen;

class RewardedOffer : public engine::Component {
  public:
    engine::Ref<HomeScreen> homeScreen;
    std::string placement;
    engine::Ref<engine::ui::Button> button;  // disabled while no ad is ready
    std::vector<engine::ui::Call> onRewarded;

    static void Reflect(engine::TypeBuilder& b);

    void OnEnabled();
    void OnDisabled();
    void OnFrame();

    // Asks for the ad; the offer waits for its reward and then for the ad to close.
    void Show();
    bool waiting() const { return waiting_; }
    // The ad asked for has granted its reward and is still up.
    bool rewarded() const { return rewarded_; }

  private:
    engine::AdCallback<>::Token reward_ = 0, hidden_ = 0, failed_ = 0;
    bool waiting_ = false;
    bool rewarded_ = false;
};

}  // namespace firebrigade
