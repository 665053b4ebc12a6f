#pragma once
// The game's full-screen ads. When its scene starts it initialises the ad SDK; once that is done it
// keeps one interstitial and one rewarded ad loaded, loading again after every show and retrying a
// failed load after 2, 4, 8, 16, 32 and then 64 seconds of game time. Controls ask it to show an ad
// for a named placement; every request is reported to analytics as started, and every ad that pays
// its revenue as completed. Several rewarded-ad callbacks set the game's time scale back to 1.
//
// Each scene that shows ads holds its own HomeScreen: it keeps nothing across scenes and removes its
// handlers from the SDK when it is destroyed.

#include <optional>
#include <string>

#include "engine/ads/AdCallback.h"
#include "engine/ads/AdMediation.h"
#include "engine/core/Component.h"

namespace firebrigade {

class HomeScreen : public engine::Component {
  public:
    // The build's configuration values (content/config.json and its environment variables).
    static const std::string& AdSdkKey();
    static const std::string& InterstitialAdUnitId();
    static const std::string& RewardedAdUnitId();

    int interstitialRetryAttempt = 0;
    int rewardedRetryAttempt = 0;
    std::optional<std::string> rewardedPlace;
    std::optional<std::string> interPlace;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();
    void OnDestroyed();

    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void LoadInterstitial();
    void LoadRewardedAd();
    void ShowInterstitial(const std::string& interPlace);
    void ShowRewardedAd(const std::string& rewardedPlace);

    // The delay after the given number of consecutive failed loads: 2^min(6, attempts) seconds.
    static float RetryDelay(int attempts);

    // Handlers of the SDK's callbacks.
    void OnSdkInitialized();
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const engine::AdInfo& info);
    void OnInterstitialFailedEvent(const std::string& adUnitId, const engine::AdError& error);
    void InterstitialFailedToDisplayEvent(const std::string& adUnitId, const engine::AdError& error,
                                          const engine::AdInfo& info);
    void OnInterstitialDismissedEvent(const std::string& adUnitId, const engine::AdInfo& info);
    void OnInterstitialRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& info);
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const engine::AdInfo& info);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, const engine::AdError& error);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const engine::AdError& error,
                                          const engine::AdInfo& info);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const engine::AdInfo& info);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const engine::AdInfo& info);
    void OnRewardedAdDismissedEvent(const std::string& adUnitId, const engine::AdInfo& info);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const engine::AdReward& reward,
                                         const engine::AdInfo& info);
    void OnRewardedAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& info);

  private:
    void Unsubscribe();

    using Token = engine::AdCallback<>::Token;
    Token sdkInitialized_ = 0;
    Token interstitial_[5] = {};
    Token rewarded_[8] = {};
    bool interstitialSubscribed_ = false;
    bool rewardedSubscribed_ = false;
};

}  // namespace firebrigade
