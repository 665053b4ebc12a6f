/*
 * Logs the game's events on one shared analytics client, which Initialize configures and starts.
 * The session, level and ad functions first write their values into a static property map for
 * their kind of event and then pass that map along with the event name, while the tutorial and
 * first-session events carry no properties. All of them reach the client through Client(), so they
 * can be called before Initialize as well.
 */
#include "game/services/AnalyticsInitializer.h"

#include "engine/content/BuildConfig.h"
#include "engine/core/Log.h"

namespace firebrigade {

void AnalyticsInitializer::Initialize() {
    engine::BuildConfig config = engine::BuildConfig::Load();
    analytics = &engine::AnalyticsClient::DefaultInstance();
    // The offline flag is read only here, so it has to be set before Initialize is called.
    analytics->SetServerUrl(offline ? std::string() : config.analyticsServerUrl);
    analytics->SetLogging(true);
    analytics->SetSessionTracking(true);
    // Comes last, so that the address and both switches are set before the client starts.
    analytics->Initialize(config.analyticsApiKey);
}

// Falls back to the same default instance that Initialize stores, so events logged before and
// after it go to one client.
engine::AnalyticsClient& AnalyticsInitializer::Client() {
    return analytics ? *analytics : engine::AnalyticsClient::DefaultInstance();
}

void AnalyticsInitializer::SendFirstSessionEvent() {
    Client().LogEvent("session_first");
}

void AnalyticsInitializer::SendSessionEvent(int sessionCount) {
    engine::AnalyticsClient& client = Client();
    sessionEventProps["sessionCount"] = sessionCount;
    sessionEventProps["customId"] = client.DeviceId();
    client.LogEvent("session_start", sessionEventProps);
}

void AnalyticsInitializer::SendTutorialStartedEvent() {
    Client().LogEvent("tutorial_started");
}

void AnalyticsInitializer::SendTutorialEndedEvent() {
    Client().LogEvent("tutorial_completed");
}

void AnalyticsInitializer::SendLevelStartedEvent(int levelID) {
    levelIDEventProps["levelID"] = levelID;
    Client().LogEvent("level_started", levelIDEventProps);
}

void AnalyticsInitializer::SendLevelCompletedEvent(int /*levelID*/) {
    Client().LogEvent("level_completed", levelIDEventProps);
}

// The four ad events share one map and overwrite its single key before logging, so none sends the
// placement of an earlier ad.
void AnalyticsInitializer::InterstitialStarted(const std::string& placement) {
    placementEventProps["levelID"] = placement;
    Client().LogEvent("interstitial_started", placementEventProps);
}

void AnalyticsInitializer::InterstitialCompleted(const std::string& placement) {
    placementEventProps["levelID"] = placement;
    Client().LogEvent("interstitial_complete", placementEventProps);
}

void AnalyticsInitializer::RewardedStarted(const std::string& placement) {
    placementEventProps["levelID"] = placement;
    Client().LogEvent("rewarded_started", placementEventProps);
}

void AnalyticsInitializer::RewardedCompleted(const std::string& placement) {
    engine::Log::Info("rewarded_complete");
    placementEventProps["levelID"] = placement;
    Client().LogEvent("rewarded_complete", placementEventProps);
}

}  // namespace firebrigade
