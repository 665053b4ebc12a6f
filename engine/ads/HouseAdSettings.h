#pragma once
// How the ad-mediation stand-in behaves and what it shows: the house ads it serves instead of a
// network's, how long initialising and loading take (real seconds), how often a load finds an ad,
// when an interstitial may be closed and how long a rewarded ad runs before it grants its reward.
//
// content/ads/house_ads.json holds them:
//   {"initLatency": 0.3, "loadLatency": 0.8, "fillRate": 1.0,
//    "interstitialCloseAfter": 3, "interstitialRevenue": 0.002,
//    "rewardedLength": 5, "rewardedRevenue": 0.01,
//    "creatives": [{"title": "...", "text": "...", "background": [r, g, b, a], "accent": [r, g, b, a],
//                   "image": "ui/fire.png"}]}
// Missing values keep their defaults; unknown or ill-typed ones are warnings naming the file and the
// field. Tests also script failures, which the file does not hold.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gui/GuiTexture.h"

namespace engine {

struct HouseAdCreative {
    std::string title;
    std::string text;
    Color background{0.12f, 0.2f, 0.38f, 1};
    Color accent{1, 0.62f, 0.15f, 1};
    std::string image;                         // a picture of the content folder, or none
    std::shared_ptr<gui::GuiTexture> picture;  // read from `image`
};

struct HouseAdSettings {
    static constexpr const char* kFileName = "ads/house_ads.json";

    float initLatency = 0.3f;
    float loadLatency = 0.8f;
    float fillRate = 1.0f;  // share of loads that find an ad, 0 .. 1
    float interstitialCloseAfter = 3;
    double interstitialRevenue = 0.002;
    float rewardedLength = 5;
    double rewardedRevenue = 0.01;
    std::vector<HouseAdCreative> creatives;

    // Scripted failures for tests: the next loads of each kind fail with `failureCode`, the next
    // `failDisplays` shows fail to display.
    int failInterstitialLoads = 0;
    int failRewardedLoads = 0;
    int failDisplays = 0;
    int failureCode = 503;

    // The creative served when none is configured.
    static HouseAdCreative DefaultCreative();

    // Reads Application::ContentFolder() / kFileName; defaults (with one creative) when it is missing.
    static HouseAdSettings Load();
    static HouseAdSettings Load(const std::filesystem::path& file);
};

}  // namespace engine
