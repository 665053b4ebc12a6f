#include "game/screens/RewardedOffer.h"

#include "engine/ads/AdMediation.h"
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
        if (!waiting_) return;  // another offer's ad
        waiting_ = false;
        engine::ui::InvokeAll(onRewarded);
    });
    hidden_ = r.OnAdHidden.Add([this](const auto&, const auto&) { waiting_ = false; });
    failed_ = r.OnAdDisplayFailed.Add([this](const auto&, const auto&, const auto&) { waiting_ = false; });
}

void RewardedOffer::OnDisabled() {
    auto& r = engine::AdMediation::Get().Rewarded;
    r.OnAdReceivedReward.Remove(reward_);
    r.OnAdHidden.Remove(hidden_);
    r.OnAdDisplayFailed.Remove(failed_);
    waiting_ = false;
}

void RewardedOffer::OnFrame() {
    if (button)
        button->interactable = engine::AdMediation::Get().IsRewardedAdReady(HomeScreen::RewardedAdUnitId());
}

void RewardedOffer::Show() {
    if (!homeScreen) return;
    waiting_ = engine::AdMediation::Get().IsRewardedAdReady(HomeScreen::RewardedAdUnitId());
    homeScreen->ShowRewardedAd(placement);
}

}  // namespace firebrigade
