/*
 * Connects the ad SDK's callbacks to loading, retrying and reporting. OnStart asks the SDK to
 * initialise, its answer subscribes the handlers and requests the first ad of each kind, and from
 * then on the callbacks keep the cycle going: a loaded ad clears the failure count, a failed load
 * schedules another, and a dismissed ad or a failed display requests the next at once. The show
 * functions remember the placement, which the revenue handlers later report. The tokens kept from
 * subscribing are what Unsubscribe needs to detach the component again.
 */
#include "game/services/HomeScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/content/BuildConfig.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "game/services/AnalyticsInitializer.h"

namespace firebrigade {

namespace {

// Loaded once, at the first call, and kept for the rest of the program. The key and ad unit
// functions return references into this object, so they stay valid across scenes.
const engine::BuildConfig& Config() {
    static const engine::BuildConfig config = engine::BuildConfig::Load();
    return config;
}

engine::AdMediation& Sdk() {
    return engine::AdMediation::Get();
}

}  // namespace

const std::string& HomeScreen::AdSdkKey() {
    return Config().adSdkKey;
}
const std::string& HomeScreen::InterstitialAdUnitId() {
    return Config().interstitialAdUnitId;
}
const std::string& HomeScreen::RewardedAdUnitId() {
    return Config().rewardedAdUnitId;
}

void HomeScreen::Reflect(engine::TypeBuilder& b) {
    b.Field("interstitialRetryAttempt", &HomeScreen::interstitialRetryAttempt)
        .Field("rewardedRetryAttempt", &HomeScreen::rewardedRetryAttempt);
}

// Callers count the failure before asking, so the first one passes 1 and waits 2 seconds. A ninth
// failure in a row is cut to 6 and waits 64 seconds, like the sixth.
float HomeScreen::RetryDelay(int attempts) {
    return static_cast<float>(std::pow(2.0, static_cast<double>(std::min(6, attempts))));
}

void HomeScreen::OnStart() {
    // The handler is added before InitializeSdk is called, so the notification cannot arrive while
    // nobody is listening.
    sdkInitialized_ = Sdk().OnSdkInitialized.Add([this] { OnSdkInitialized(); });
    Sdk().SetSdkKey(AdSdkKey());
    Sdk().InitializeSdk();
}

void HomeScreen::OnDestroyed() {
    Unsubscribe();
}

// Removes each handler by the token its Add returned. The array positions must match those used in
// InitializeInterstitialAds and InitializeRewardedAds: a handler added there without a removal
// here would keep a pointer to the destroyed component.
void HomeScreen::Unsubscribe() {
    // The initialised handler goes too: the SDK outlives the scene and would otherwise call into a
    // component that no longer exists when the next scene initialises it again.
    Sdk().OnSdkInitialized.Remove(sdkInitialized_);
    auto& i = Sdk().Interstitial;
    // The SDK may never have reported that it is initialised, in which case the tokens are still
    // zero and there is nothing to remove.
    if (interstitialSubscribed_) {
        i.OnAdLoaded.Remove(interstitial_[0]);
        i.OnAdLoadFailed.Remove(interstitial_[1]);
        i.OnAdDisplayFailed.Remove(interstitial_[2]);
        i.OnAdHidden.Remove(interstitial_[3]);
        i.OnAdRevenuePaid.Remove(interstitial_[4]);
    }
    auto& r = Sdk().Rewarded;
    if (rewardedSubscribed_) {
        r.OnAdLoaded.Remove(rewarded_[0]);
        r.OnAdLoadFailed.Remove(rewarded_[1]);
        r.OnAdDisplayFailed.Remove(rewarded_[2]);
        r.OnAdDisplayed.Remove(rewarded_[3]);
        r.OnAdClicked.Remove(rewarded_[4]);
        r.OnAdHidden.Remove(rewarded_[5]);
        r.OnAdReceivedReward.Remove(rewarded_[6]);
        r.OnAdRevenuePaid.Remove(rewarded_[7]);
    }
    // With the flags cleared, a second call skips both groups, and a later initialisation could
    // subscribe again.
    interstitialSubscribed_ = rewardedSubscribed_ = false;
}

// Runs whenever the SDK reports that it is initialised, which can happen more than once during the
// life of this component. Both functions called here allow for that.
void HomeScreen::OnSdkInitialized() {
    engine::Log::Info("Ad SDK initialised");
    InitializeRewardedAds();
    InitializeInterstitialAds();
}

void HomeScreen::InitializeInterstitialAds() {
    auto& i = Sdk().Interstitial;
    if (!interstitialSubscribed_) {  // a later initialisation of the SDK must not subscribe twice
        // Slots 0 to 4 hold loaded, load failed, display failed, hidden and revenue paid, the
        // order in which Unsubscribe removes them.
        interstitial_[0] =
            i.OnAdLoaded.Add([this](const auto& u, const auto& a) { OnInterstitialLoadedEvent(u, a); });
        interstitial_[1] =
            i.OnAdLoadFailed.Add([this](const auto& u, const auto& e) { OnInterstitialFailedEvent(u, e); });
        interstitial_[2] = i.OnAdDisplayFailed.Add([this](const auto& u, const auto& e, const auto& a) {
            InterstitialFailedToDisplayEvent(u, e, a);
        });
        interstitial_[3] =
            i.OnAdHidden.Add([this](const auto& u, const auto& a) { OnInterstitialDismissedEvent(u, a); });
        interstitial_[4] = i.OnAdRevenuePaid.Add(
            [this](const auto& u, const auto& a) { OnInterstitialRevenuePaidEvent(u, a); });
        interstitialSubscribed_ = true;
    }
    // Stands outside the guard, so a repeated initialisation still requests an ad although the
    // handlers are already in place.
    LoadInterstitial();
}

void HomeScreen::InitializeRewardedAds() {
    auto& r = Sdk().Rewarded;
    // The same guard as for interstitials, with a flag of its own, so the two kinds can be
    // initialised independently. The eight slots below follow the order in Unsubscribe.
    if (!rewardedSubscribed_) {
        rewarded_[0] =
            r.OnAdLoaded.Add([this](const auto& u, const auto& a) { OnRewardedAdLoadedEvent(u, a); });
        rewarded_[1] =
            r.OnAdLoadFailed.Add([this](const auto& u, const auto& e) { OnRewardedAdFailedEvent(u, e); });
        rewarded_[2] = r.OnAdDisplayFailed.Add([this](const auto& u, const auto& e, const auto& a) {
            OnRewardedAdFailedToDisplayEvent(u, e, a);
        });
        rewarded_[3] =
            r.OnAdDisplayed.Add([this](const auto& u, const auto& a) { OnRewardedAdDisplayedEvent(u, a); });
        rewarded_[4] =
            r.OnAdClicked.Add([this](const auto& u, const auto& a) { OnRewardedAdClickedEvent(u, a); });
        rewarded_[5] =
            r.OnAdHidden.Add([this](const auto& u, const auto& a) { OnRewardedAdDismissedEvent(u, a); });
        rewarded_[6] = r.OnAdReceivedReward.Add([this](const auto& u, const auto& w, const auto& a) {
            OnRewardedAdReceivedRewardEvent(u, w, a);
        });
        rewarded_[7] = r.OnAdRevenuePaid.Add(
            [this](const auto& u, const auto& a) { OnRewardedAdRevenuePaidEvent(u, a); });
        rewardedSubscribed_ = true;
    }
    LoadRewardedAd();
}

void HomeScreen::LoadInterstitial() {
    Sdk().LoadInterstitial(InterstitialAdUnitId());
}

void HomeScreen::LoadRewardedAd() {
    Sdk().LoadRewardedAd(RewardedAdUnitId());
}

// When no ad is ready nothing is shown and nothing is queued for later, but the placement is still
// remembered and the request still counts as started. Started events can therefore outnumber the
// ads that were seen.
void HomeScreen::ShowInterstitial(const std::string& placement) {
    if (Sdk().IsInterstitialReady(InterstitialAdUnitId()))
        Sdk().ShowInterstitial(InterstitialAdUnitId(), placement);
    interPlace = placement;
    AnalyticsInitializer::InterstitialStarted(placement);
}

void HomeScreen::ShowRewardedAd(const std::string& placement) {
    if (Sdk().IsRewardedAdReady(RewardedAdUnitId())) Sdk().ShowRewardedAd(RewardedAdUnitId(), placement);
    rewardedPlace = placement;
    AnalyticsInitializer::RewardedStarted(placement);
}

void HomeScreen::OnInterstitialLoadedEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Interstitial loaded");
    // Ends the run of failures, so the next failed load waits 2 seconds again instead of
    // continuing from the last delay.
    interstitialRetryAttempt = 0;
}

// Together with LoadInterstitial this forms the retry loop: each failure schedules one more load,
// and a load that fails comes back here with a higher count. There is no limit on the number of
// attempts, only on the delay between them.
void HomeScreen::OnInterstitialFailedEvent(const std::string&, const engine::AdError& error) {
    ++interstitialRetryAttempt;
    const float delay = RetryDelay(interstitialRetryAttempt);
    engine::Log::Info("Interstitial failed to load with error code: " + std::to_string(error.code));
    Invoke([this] { LoadInterstitial(); }, delay);
}

void HomeScreen::InterstitialFailedToDisplayEvent(const std::string&, const engine::AdError& error,
                                                  const engine::AdInfo&) {
    engine::Log::Info("Interstitial failed to display with error code: " + std::to_string(error.code));
    // Requests a replacement without delay and leaves the retry count alone, since that counts
    // failed loads only.
    LoadInterstitial();
}

void HomeScreen::OnInterstitialDismissedEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Interstitial dismissed");
    // A shown ad is used up, so the next one is requested now to have it ready for the next
    // placement.
    LoadInterstitial();
}

void HomeScreen::OnInterstitialRevenuePaidEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Interstitial revenue paid");
    // Without a show request there is no placement to report.
    if (interPlace) AnalyticsInitializer::InterstitialCompleted(*interPlace);
}

void HomeScreen::OnRewardedAdLoadedEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Rewarded ad loaded");
    rewardedRetryAttempt = 0;
}

// Keeps its own count, so failing rewarded loads do not lengthen the delay for interstitials.
// Unlike the interstitial handler, it also sets the time scale to 1.
void HomeScreen::OnRewardedAdFailedEvent(const std::string&, const engine::AdError& error) {
    ++rewardedRetryAttempt;
    const float delay = RetryDelay(rewardedRetryAttempt);
    engine::Log::Info("Rewarded ad failed to load with error code: " + std::to_string(error.code));
    Invoke([this] { LoadRewardedAd(); }, delay);
    engine::Time::SetTimeScale(1);
}

void HomeScreen::OnRewardedAdFailedToDisplayEvent(const std::string&, const engine::AdError& error,
                                                  const engine::AdInfo&) {
    engine::Log::Info("Rewarded ad failed to display with error code: " + std::to_string(error.code));
    LoadRewardedAd();
}

void HomeScreen::OnRewardedAdDisplayedEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Rewarded ad displayed");
    engine::Time::SetTimeScale(1);
}

void HomeScreen::OnRewardedAdClickedEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Rewarded ad clicked");
    engine::Time::SetTimeScale(1);
}

void HomeScreen::OnRewardedAdDismissedEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Rewarded ad dismissed");
    LoadRewardedAd();
}

// The reward passed in is not read: this handler logs and sets the time scale to 1, and nothing is
// granted here.
void HomeScreen::OnRewardedAdReceivedRewardEvent(const std::string&, const engine::AdReward&,
                                                 const engine::AdInfo&) {
    engine::Log::Info("Rewarded ad received reward");
    engine::Time::SetTimeScale(1);
}

void HomeScreen::OnRewardedAdRevenuePaidEvent(const std::string&, const engine::AdInfo&) {
    engine::Log::Info("Rewarded ad revenue paid");
    engine::Time::SetTimeScale(1);
    // The placement is empty until the first ShowRewardedAd. After that it is the most recently
    // requested one, since the callback's own arguments are not used.
    if (rewardedPlace) AnalyticsInitializer::RewardedCompleted(*rewardedPlace);
}

}  // namespace firebrigade
