/*
 * The ad events are shared by every rewarded ad, so two flags tie them to this offer: Show sets
 * `waiting_`, the reward event sets `rewarded_`, and the hidden event pays out only if both are
 * set. Handlers are registered while the component is enabled, and disabling it drops a pending
 * offer.
 */
#include "game/screens/RewardedOffer.h"

#include "engine/ads/AdMediation.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "game/services/HomeScreen.h"

namespace firebrigade {

void RewardedOffer::Reflect(engine::TypeBuilder& b) {
    b.Field("homeScreen", &RewardedOffer::homeScreen)
        .Field("placement", &RewardedOffer::placement)
        .Field("button", &RewardedOffer::button)
        .Field("onRewarded", &RewardedOffer::onRewarded);
}

void RewardedOffer::OnEnabled() {
    auto& r = engine::AdMediation::Get().Rewarded;
    reward_ = r.OnAdReceivedReward.Add([this](const auto&, const auto&, const auto&) {
        if (waiting_) rewarded_ = true;  // otherwise another offer's ad
    });
    hidden_ = r.OnAdHidden.Add([this](const auto&, const auto&) {
        const bool grant = waiting_ && rewarded_;
        // Cleared before the calls run, so that a call which starts the next offer does not have
        // its new state wiped.
        waiting_ = rewarded_ = false;
        if (grant) engine::ui::InvokeAll(onRewarded);
    });
    failed_ = r.OnAdDisplayFailed.Add(
        [this](const auto&, const auto&, const auto&) { waiting_ = rewarded_ = false; });
}

void RewardedOffer::OnDisabled() {
    auto& r = engine::AdMediation::Get().Rewarded;
    // The handlers capture `this`, so they must not stay registered beyond the component's active
    // time.
    r.OnAdReceivedReward.Remove(reward_);
    r.OnAdHidden.Remove(hidden_);
    r.OnAdDisplayFailed.Remove(failed_);
    waiting_ = rewarded_ = false;
}

void RewardedOffer::OnFrame() {
    if (button)
        button->interactable = engine::AdMediation::Get().IsRewardedAdReady(HomeScreen::RewardedAdUnitId());
}

void RewardedOffer::Show() {
    if (!homeScreen) return;
    // Set before the ad is requested, so that events raised during the request already find the
    // offer waiting.
    waiting_ = engine::AdMediation::Get().IsRewardedAdReady(HomeScreen::RewardedAdUnitId());
    rewarded_ = false;
    homeScreen->ShowRewardedAd(placement);
}

}  // namespace firebrigade
