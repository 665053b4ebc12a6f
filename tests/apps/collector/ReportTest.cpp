// The report's figures from stories of devices, and its two forms.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/collector/EventStore.h"
#include "apps/collector/Report.h"
#include "tests/apps/collector/CollectorProcess.h"

namespace {

using namespace collector;

// Stored events held in memory, in the order given (the report must not rely on any order).
class EventList final : public EventStore {
  public:
    struct Stored {
        std::string device, session, name, properties;
        std::int64_t seq, time;
    };
    std::vector<Stored> events;

    std::size_t Write(const std::vector<IncomingBatch>&) override { return 0; }
    void Scan(const std::function<void(const StoredEvent&)>& visit) override {
        // Backwards, so that nothing depends on the stored order.
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            visit({it->device, it->session, it->name, it->properties, it->seq, it->time});
    }
    std::int64_t Count() override { return static_cast<std::int64_t>(events.size()); }
    void Ping() override {}
    int SchemaVersion() override { return 1; }
};

constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t kStart = 1718000000000;

// A device's play written as "name:levelID" steps; every step is 10 s after the one before, a "|"
// starts a new session an hour later ("|N": N days later).
void Play(EventList& list, const std::string& device, const std::string& steps) {
    std::int64_t time = kStart, seq = 0;
    int session = 0;
    std::size_t at = 0;
    while (at < steps.size()) {
        std::size_t end = steps.find(' ', at);
        if (end == std::string::npos) end = steps.size();
        const std::string step = steps.substr(at, end - at);
        at = end + 1;
        if (step.empty()) continue;
        if (step[0] == '|') {
            ++session;
            seq = 0;
            time += step.size() > 1 ? std::stoll(step.substr(1)) * kDay : 3600000;
            continue;
        }
        const std::size_t colon = step.find(':');
        const std::string name = step.substr(0, colon);
        std::string properties = "{}";
        if (colon != std::string::npos) {
            const std::string value = step.substr(colon + 1);
            properties = std::isdigit(static_cast<unsigned char>(value[0]))
                             ? nlohmann::json{{"levelID", std::stoi(value)}}.dump()
                             : nlohmann::json{{"levelID", value}}.dump();
        }
        list.events.push_back(
            {device, device + "-" + std::to_string(session), name, properties, ++seq, time});
        time += 10000;
    }
}

TEST(ReportTest, TheLevelFunnelFollowsEachDevicesAttempts) {
    struct Case {
        const char* story;
        int level;
        std::size_t started, completed, failed, stopped, attempts, failedAttempts;
    };
    const Case cases[] = {
        // Won and moved on; the next level just begun.
        {"level_started:1 level_completed:1 level_started:2", 1, 1, 1, 0, 0, 1, 0},
        {"level_started:1 level_completed:1 level_started:2", 2, 1, 0, 0, 1, 1, 0},
        // The timer ran out, 45 s were bought, then the win.
        {"level_started:2 rewarded_started:more_time rewarded_complete:more_time level_completed:2", 2, 1, 1,
         1, 0, 1, 1},
        // Restarted twice, through new sessions, and given up.
        {"level_started:3 | session_start level_started:3 | level_started:3", 3, 1, 0, 1, 1, 3, 2},
        // Given up after the timer ran out: failed, and stopped there.
        {"level_started:3 rewarded_started:more_time", 3, 1, 0, 1, 1, 1, 1},
        // A completion that names no level belongs to the attempt under way.
        {"level_started:4 level_completed", 4, 1, 1, 0, 0, 1, 0},
        // Events of other kinds, ads and a placement where a level belongs change nothing.
        {"level_started:5 interstitial_started:level_end something_else level_completed:5", 5, 1, 1, 0, 0, 1,
         0},
        {"level_started:abc level_completed:abc", 6, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        EventList list;
        Play(list, "device", c.story);
        const ReportFigures figures = BuildReport(list);
        LevelFigures found;
        for (const auto& level : figures.levels)
            if (level.level == c.level) found = level;
        EXPECT_EQ(found.started, c.started);
        EXPECT_EQ(found.completed, c.completed);
        EXPECT_EQ(found.failed, c.failed);
        EXPECT_EQ(found.stopped, c.stopped);
        EXPECT_EQ(found.attempts, c.attempts);
        EXPECT_EQ(found.failedAttempts, c.failedAttempts);
    }
}

TEST(ReportTest, DevicesAreCountedOncePerLevelAndTimesSpreadOverThem) {
    EventList list;
    // Four devices win level 1 in 20, 30, 40 and 50 s (started, then 1 to 4 steps of 10 s, then done).
    for (int d = 1; d <= 4; ++d) {
        std::string story = "level_started:1";
        for (int i = 0; i < d; ++i)
            story += " tick";
        Play(list, "device" + std::to_string(d),
             story + " level_completed:1 level_started:1 level_completed:1");
    }
    const ReportFigures figures = BuildReport(list);
    ASSERT_EQ(figures.levels.size(), 1u);
    const LevelFigures& level = figures.levels[0];
    EXPECT_EQ(level.started, 4u);
    EXPECT_EQ(level.completed, 4u);
    EXPECT_EQ(level.attempts, 8u);
    const Spread& s = level.secondsToComplete;
    EXPECT_EQ(s.count, 8u);
    EXPECT_DOUBLE_EQ(s.min, 10);
    EXPECT_DOUBLE_EQ(s.max, 50);
    EXPECT_DOUBLE_EQ(s.median, 15);  // 10 10 10 10 20 30 40 50
    EXPECT_DOUBLE_EQ(s.lowerQuartile, 10);
    EXPECT_DOUBLE_EQ(s.upperQuartile, 32.5);
}

TEST(ReportTest, SequenceNumbersOrderASessionWhenTheDeviceClockJumps) {
    EventList list;
    Play(list, "device", "level_started:1 level_completed:1 level_started:2");
    list.events[1].time = list.events[0].time - 60000;  // the clock was set back a minute
    list.events[2].time = list.events[0].time - 30000;
    const ReportFigures figures = BuildReport(list);
    ASSERT_EQ(figures.levels.size(), 2u);
    EXPECT_EQ(figures.levels[0].completed, 1u);
    EXPECT_EQ(figures.levels[0].secondsToComplete.count, 0u) << "no negative time";
    EXPECT_EQ(figures.levels[1].stopped, 1u);
}

TEST(ReportTest, TutorialSessionsReturnsAndAds) {
    EventList list;
    Play(list, "a",
         "session_first tutorial_started level_started:1 tutorial_completed level_completed:1 "
         "level_started:2 |1 x |6 x");
    Play(list, "b", "session_first tutorial_started level_started:1 |2 x");
    Play(list, "c", "session_first |8 x");
    Play(list, "d",
         "interstitial_started:level_end interstitial_complete:level_end interstitial_started:level_end "
         "rewarded_started:double_money rewarded_started:more_time rewarded_complete:more_time | x | x | x | "
         "x");
    const ReportFigures f = BuildReport(list);
    EXPECT_EQ(f.devices, 4u);
    EXPECT_EQ(f.sessions, 3u + 2u + 2u + 5u);
    EXPECT_EQ(f.firstRuns, 3u);
    EXPECT_EQ(f.tutorialStarted, 2u);
    EXPECT_EQ(f.tutorialCompleted, 1u);
    EXPECT_EQ(f.afterTutorial, 1u);
    // a: days 0, 1, 7. b: days 0, 2. c: days 0, 8. d: day 0. The last event is on day 8.
    EXPECT_EQ(f.day1.eligible, 4u);
    EXPECT_EQ(f.day1.returned, 1u);
    EXPECT_EQ(f.day7.eligible, 4u);
    EXPECT_EQ(f.day7.returned, 1u);
    const std::vector<std::pair<std::string, std::size_t>> buckets = {
        {"1", 0}, {"2", 2}, {"3-4", 1}, {"5-9", 1}, {"10+", 0}};
    EXPECT_EQ(f.sessionsPerDevice, buckets);
    EXPECT_EQ(f.interstitial.at("level_end").started, 2u);
    EXPECT_EQ(f.interstitial.at("level_end").completed, 1u);
    EXPECT_EQ(f.rewarded.at("double_money").started, 1u);
    EXPECT_EQ(f.rewarded.at("double_money").completed, 0u);
    EXPECT_EQ(f.rewarded.at("more_time").completed, 1u);
    EXPECT_EQ(f.secondsBought, kMoreTimeSeconds);
}

TEST(ReportTest, ThePageIsSelfContainedAndShowsClientTextOnlyAsText) {
    EventList list;
    Play(list, "device", "session_first level_started:1 level_completed:1 level_started:2");
    Play(list, "other", "rewarded_started:<script>alert(1)</script> interstitial_started:=HYPERLINK(\"x\")");
    const std::string html = ReportHtml(BuildReport(list), "events.db");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    for (const char* outside : {"src=", "href=", "@import", "url(", "<link", "<img", "<iframe"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    // Every SVG is closed, and the page holds one per chart.
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = html.find(text); at != std::string::npos; at = html.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<svg "), count("</svg>"));
    EXPECT_EQ(count("<svg "), 5u);
    EXPECT_NE(html.find("Levels: how far players get"), std::string::npos);

    const std::string csv = ReportCsv(BuildReport(list));
    EXPECT_EQ(csv.rfind("figure,key,measure,value\n", 0), 0u);
    EXPECT_NE(csv.find("level_funnel,1,completed,1\n"), std::string::npos);
    EXPECT_NE(csv.find("interstitial,\"'=HYPERLINK(\"\"x\"\")\",requested,1\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("rewarded,<script>alert(1)</script>,started,1\n"), std::string::npos);
}

TEST(ReportTest, AnEmptyDatabaseSaysSo) {
    EventList list;
    const ReportFigures figures = BuildReport(list);
    EXPECT_EQ(figures.events, 0u);
    const std::string html = ReportHtml(figures, "events.db");
    EXPECT_NE(html.find("holds no events"), std::string::npos);
    EXPECT_EQ(html.find("<svg"), std::string::npos);
    EXPECT_EQ(ReportCsv(figures),
              "figure,key,measure,value\nsummary,,events,0\nsummary,,devices,0\nsummary,,sessions,0\n");
}

}  // namespace
