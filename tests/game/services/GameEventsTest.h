#pragma once
// Fixture for game code that reports to analytics: a fresh data folder, a local collector that the
// build configuration points at, and the client's default instance shut down after each test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/analytics/AnalyticsClient.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/services/AnalyticsInitializer.h"
#include "tests/engine/analytics/TestCollector.h"
#include "tests/engine/core/TempFolder.h"

namespace firebrigade {

class GameEventsTest : public ::testing::Test {
  protected:
    static constexpr const char* kKey = "abcdefabcdefabcdefabcdefabcdef01";

    void SetUp() override {
        engine::Application::SetDataFolder(folder.Path());
        ::setenv("FIREBRIGADE_ANALYTICS_URL", collector.Url().c_str(), 1);
        ::setenv("FIREBRIGADE_ANALYTICS_KEY", kKey, 1);
        AnalyticsInitializer::analytics = nullptr;
        AnalyticsInitializer::sessionEventProps.clear();
        AnalyticsInitializer::levelIDEventProps.clear();
        AnalyticsInitializer::placementEventProps.clear();
    }

    void TearDown() override {
        engine::AnalyticsClient::DefaultInstance().Shutdown(std::chrono::seconds(5));
        AnalyticsInitializer::analytics = nullptr;
        AnalyticsInitializer::offline = false;
        ::unsetenv("FIREBRIGADE_ANALYTICS_URL");
        ::unsetenv("FIREBRIGADE_ANALYTICS_KEY");
    }

    // What the game reported, after delivery; the client's own session events are left out.
    std::vector<nlohmann::json> GameEvents() {
        EXPECT_TRUE(engine::AnalyticsClient::DefaultInstance().Flush(std::chrono::seconds(5)));
        std::vector<nlohmann::json> events;
        for (auto& event : collector.Events())
            if (!event.value("name", "").starts_with("client_session_")) events.push_back(event);
        return events;
    }

    std::vector<std::string> GameEventNames() {
        std::vector<std::string> names;
        for (const auto& event : GameEvents())
            names.push_back(event["name"]);
        return names;
    }

    // Declared first so that it outlives the sender's last log line in TearDown.
    engine::LogCapture log;
    testing_support::TempFolder folder;
    testing_support::TestCollector collector;
};

}  // namespace firebrigade
