#pragma once
// The configuration values of the build: the analytics API key and server address, the ad SDK key
// and the two ad-unit identifiers. They come from config.json in the content folder; an environment
// variable, when set and not empty, replaces the file's value:
//   FIREBRIGADE_ANALYTICS_KEY, FIREBRIGADE_ANALYTICS_URL, FIREBRIGADE_AD_SDK_KEY,
//   FIREBRIGADE_AD_UNIT_INTERSTITIAL, FIREBRIGADE_AD_UNIT_REWARDED.
// Problems are logged as warnings naming the file and the field, never the secret values; a value
// that is missing stays empty.

#include <filesystem>
#include <string>

namespace engine {

class BuildConfig {
  public:
    std::string analyticsApiKey;       // 32 hexadecimal digits
    std::string analyticsServerUrl;    // https address of the analytics service
    std::string adSdkKey;              // 86 letters, digits and hyphens
    std::string interstitialAdUnitId;  // 16 hexadecimal digits
    std::string rewardedAdUnitId;      // 16 hexadecimal digits

    static constexpr const char* kFileName = "config.json";

    // Reads Application::ContentFolder() / config.json, then the environment.
    static BuildConfig Load();
    static BuildConfig Load(const std::filesystem::path& file);
};

}  // namespace engine
