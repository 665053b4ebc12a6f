#pragma once
// Every analytics event the game reports goes through here: one operation per event, names and
// property keys as the analytics service expects them.

#include <string>

#include "engine/analytics/AnalyticsClient.h"

namespace firebrigade {

class AnalyticsInitializer {
  public:
    // Set by Initialize. Until then the operations log through the client's default instance, which
    // keeps the events on disk and sends them once it is initialised.
    static inline engine::AnalyticsClient* analytics = nullptr;
    // One map per kind of event, reused for every event of that kind: each operation sets its keys
    // and hands over the whole map, so the maps hold the values of the last event of their kind.
    static inline engine::AnalyticsClient::Properties sessionEventProps;
    static inline engine::AnalyticsClient::Properties levelIDEventProps;
    static inline engine::AnalyticsClient::Properties placementEventProps;

    // Set for a play that is only shown again (a replay): Initialize then gives the client no server
    // address, so the events the replay logs stay in its data folder and never reach the service as
    // if someone had played.
    static inline bool offline = false;

    // Sets the client up with the build's analytics key and server address (BuildConfig).
    static void Initialize();

    static void SendFirstSessionEvent();
    static void SendSessionEvent(int sessionCount);
    static void SendTutorialStartedEvent();
    static void SendTutorialEndedEvent();
    static void SendLevelStartedEvent(int levelID);
    // Sends the level map as the last "level_started" left it; the argument is not written.
    static void SendLevelCompletedEvent(int levelID);
    static void InterstitialStarted(const std::string& placement);
    static void InterstitialCompleted(const std::string& placement);
    static void RewardedStarted(const std::string& placement);
    static void RewardedCompleted(const std::string& placement);

  private:
    static engine::AnalyticsClient& Client();
};

}  // namespace firebrigade
