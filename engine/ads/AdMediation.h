#pragma once
// Our stand-in for an ad-mediation SDK: one process-wide instance with the calls and callbacks a game
// uses, serving house ads from configuration (HouseAdSettings) instead of an ad network's.
//
//   SDK     SetSdkKey, InitializeSdk -> OnSdkInitialized (again for every later InitializeSdk)
//   per ad unit (16 hexadecimal digits), for interstitial and rewarded ads:
//           Load -> OnAdLoaded | OnAdLoadFailed;  IsReady;  Show(unit, placement) ->
//           OnAdDisplayed, OnAdRevenuePaid, [OnAdClicked], [rewarded: OnAdReceivedReward], OnAdHidden
//           | OnAdDisplayFailed
//   ShowMediationDebugger: a screen listing the key (masked), the units, their load attempts, last
//           errors and states; closed with its button.
//
// Every callback is delivered on the main thread from the frame hook (Attach), in the order the events
// happened, at the earliest in the frame after the call that caused it... except what a Show causes at
// once (displayed, revenue), which comes in the same frame, before a scene change at its end. Times are
// real seconds of the engine's clock (the frame time in fixed-step runs), so headless runs repeat.
//
// A shown ad is a full-screen card drawn over everything, taking every press (a ModalOverlay): an
// interstitial can be closed once its countdown has run; a rewarded ad can be closed at any time but
// grants its reward only when it has run to the end. The reward is reported as the ad reaches its end,
// while the card is still up: what a game gives for it should wait for the card's OnAdHidden, or it
// happens unseen behind the ad. A tap on the card counts as a click.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/ads/AdCallback.h"
#include "engine/ads/HouseAdSettings.h"
#include "engine/gui/Rect.h"
#include "engine/ui/ModalOverlay.h"

namespace engine {

class Engine;
class ScopedHook;

enum class AdFormat { Interstitial, Rewarded };

struct AdInfo {
    std::string adUnitId;
    AdFormat format = AdFormat::Interstitial;
    std::string placement;
    std::string network = "house";
    std::string creative;  // the house ad's title
    double revenue = 0;
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string label = "reward";
    int amount = 1;
};

struct AdFormatCallbacks {
    AdCallback<std::string, AdInfo> OnAdLoaded;
    AdCallback<std::string, AdError> OnAdLoadFailed;
    AdCallback<std::string, AdError, AdInfo> OnAdDisplayFailed;
    AdCallback<std::string, AdInfo> OnAdDisplayed;
    AdCallback<std::string, AdInfo> OnAdClicked;
    AdCallback<std::string, AdInfo> OnAdHidden;
    AdCallback<std::string, AdInfo> OnAdRevenuePaid;
    AdCallback<std::string, AdReward, AdInfo> OnAdReceivedReward;  // rewarded ads only
    void Clear();
};

class AdMediation : public ui::ModalOverlay {
  public:
    // Error codes of failed loads and shows.
    static constexpr int kNoFill = 204;
    static constexpr int kInvalidAdUnit = 400;
    static constexpr int kNotInitialized = 401;
    static constexpr int kAlreadyShowing = 409;
    static constexpr int kNotReady = 410;

    enum class UnitState { NotLoaded, Loading, Ready, Showing };
    struct UnitStatus {
        std::string adUnitId;
        AdFormat format = AdFormat::Interstitial;
        UnitState state = UnitState::NotLoaded;
        int loadAttempts = 0;
        int failedLoads = 0;
        std::optional<AdError> lastError;
        std::string lastPlacement;
    };
    enum class Showing { Nothing, Interstitial, Rewarded, Debugger };

    static AdMediation& Get();

    AdCallback<> OnSdkInitialized;
    AdFormatCallbacks Interstitial;
    AdFormatCallbacks Rewarded;

    void SetSdkKey(const std::string& key);
    void InitializeSdk();
    bool IsInitialized() const { return initialized_; }

    void LoadInterstitial(const std::string& adUnitId) { Load(adUnitId, AdFormat::Interstitial); }
    bool IsInterstitialReady(const std::string& adUnitId) const {
        return IsReady(adUnitId, AdFormat::Interstitial);
    }
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {}) {
        Show(adUnitId, placement, AdFormat::Interstitial);
    }
    void LoadRewardedAd(const std::string& adUnitId) { Load(adUnitId, AdFormat::Rewarded); }
    bool IsRewardedAdReady(const std::string& adUnitId) const {
        return IsReady(adUnitId, AdFormat::Rewarded);
    }
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {}) {
        Show(adUnitId, placement, AdFormat::Rewarded);
    }
    void ShowMediationDebugger();

    // The settings in use: content/ads/house_ads.json, read when the SDK is first initialised, unless
    // set before. Tests change them freely (the scripted failures included).
    HouseAdSettings& settings();
    const HouseAdSettings& settings() const;
    void UseSettings(HouseAdSettings settings);

    // Adds the frame hook (to the engine's GUI hooks; add it before the GUI pass so that the card is
    // drawn inside the GUI frame). It goes with the returned object.
    std::unique_ptr<ScopedHook> Attach(Engine& engine);
    // What the frame hook does: due callbacks, the card's clock and presses, then drawing.
    void Update();
    void Draw() const;

    Showing showing() const { return showing_; }
    // Seconds the card or debugger has been up.
    float ShownSeconds() const;
    bool rewardGranted() const { return rewardGranted_; }
    // The close button in pixels from the top left, while it can be pressed.
    std::optional<gui::Rect> CloseButtonRect() const;
    // Where a tap counts as a click on the ad (the card without its close button), while a card is up.
    std::optional<gui::Rect> AdRect() const;

    std::vector<UnitStatus> Units() const;
    const UnitStatus* Unit(const std::string& adUnitId) const;
    const std::string& sdkKey() const { return key_; }

    // Back to a fresh process: not initialised, no handlers, no units, nothing up, settings unread.
    void Reset();

  private:
    struct AdUnit {
        UnitStatus status;
        HouseAdCreative creative;
    };
    struct Pending {
        double due;
        std::uint64_t order;
        std::function<void()> fire;
    };

    void Load(const std::string& adUnitId, AdFormat format);
    bool IsReady(const std::string& adUnitId, AdFormat format) const;
    void Show(const std::string& adUnitId, const std::string& placement, AdFormat format);
    void Later(double delay, std::function<void()> fire);
    void Close();
    void ReadPointers();
    AdFormatCallbacks& CallbacksOf(AdFormat format) {
        return format == AdFormat::Rewarded ? Rewarded : Interstitial;
    }
    AdInfo InfoOf(const AdUnit& unit, const std::string& placement) const;
    static double Now();

    std::string key_;
    bool initialized_ = false;
    bool initializing_ = false;
    mutable std::optional<HouseAdSettings> settings_;  // read on first use
    std::map<std::string, AdUnit> units_;
    std::vector<Pending> pending_;
    std::uint64_t nextOrder_ = 0;
    size_t nextCreative_ = 0;
    std::mt19937 fillDraws_{20240611u};

    Showing showing_ = Showing::Nothing;
    std::string shownUnit_;
    AdInfo shownInfo_;
    HouseAdCreative shownCreative_;
    double shownAt_ = 0;
    bool rewardGranted_ = false;
    std::map<int, bool> pressOnClose_;  // pointer -> went down on the close button
    std::uint64_t inputFrame_ = 0;
    size_t inputCursor_ = 0;
};

const char* ToString(AdMediation::UnitState state);
const char* ToString(AdFormat format);

}  // namespace engine
