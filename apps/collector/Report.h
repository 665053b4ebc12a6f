#pragma once
// The figures a game team reads, worked out from the stored events: how far players get through the
// levels and where they stop, how long a level takes, the tutorial, how often players come back,
// and the ads. docs/collector.md says how each figure is counted.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "apps/collector/EventStore.h"

namespace collector {

// The five-number summary of a set of values.
struct Spread {
    std::size_t count = 0;
    double min = 0, lowerQuartile = 0, median = 0, upperQuartile = 0, max = 0;

    static Spread Of(std::vector<double> values);
};

struct LevelFigures {
    int level = 0;
    std::size_t started = 0;    // devices that started it
    std::size_t completed = 0;  // devices that completed it (moved on to the next level)
    std::size_t failed = 0;     // devices with an attempt that did not end in a completion
    std::size_t stopped = 0;    // devices whose last level is this one, not completed
    std::size_t attempts = 0;
    std::size_t failedAttempts = 0;
    Spread secondsToComplete;  // from the level's start to moving on, completed attempts
};

struct ReturnFigures {
    std::size_t eligible = 0;  // devices first seen at least that many days before the last event
    std::size_t returned = 0;  // of those, seen again on exactly that day after their first
};

struct AdFigures {
    std::size_t started = 0;
    std::size_t completed = 0;
};

struct ReportFigures {
    std::size_t events = 0;
    std::size_t devices = 0;
    std::size_t sessions = 0;  // client sessions: one per start of the game
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;

    std::vector<LevelFigures> levels;  // by level number

    std::size_t firstRuns = 0;  // devices that reported their first run
    std::size_t tutorialStarted = 0;
    std::size_t tutorialCompleted = 0;
    std::size_t afterTutorial = 0;  // devices that started level 2

    std::vector<std::pair<std::string, std::size_t>> sessionsPerDevice;  // bucket label, devices
    Spread sessionsSpread;
    ReturnFigures day1, day7;

    std::map<std::string, AdFigures> rewarded;      // by placement
    std::map<std::string, AdFigures> interstitial;  // by placement
    int secondsBought = 0;                          // completed "more_time" offers times their seconds
};

// Seconds one completed "more_time" offer adds to the level's timer (the failure screen's "+45 S").
constexpr int kMoreTimeSeconds = 45;

ReportFigures BuildReport(EventStore& store);

// The figures as one self-contained HTML page (no scripts, fonts or pictures from elsewhere) with
// SVG charts, and as CSV (one row per figure: figure, key, measure, value).
std::string ReportHtml(const ReportFigures& figures, const std::string& source);
std::string ReportCsv(const ReportFigures& figures);

}  // namespace collector
