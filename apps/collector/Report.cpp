/*
 * Turns stored events into the counts and time spreads of the player report. BuildReport scans the
 * store once, keeping a compact row per event with device, session and placement strings replaced
 * by small numbers. It sorts the rows so that a device's events lie together in order, then
 * replays them device by device, following one open level attempt at a time. The sort must come
 * first, because the replay finds devices and sessions by a change between neighbouring rows. Sets
 * and flags local to a device keep repeated events from counting it twice, and Spread::Of
 * condenses the collected durations and session counts.
 */
#include "apps/collector/Report.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <unordered_map>

namespace collector {
namespace {

using nlohmann::json;

// Other covers names the figures have no use for; such events still count towards the totals, the
// device's sessions and the days it was seen.
enum class Kind : std::uint8_t {
    Other,
    SessionFirst,
    TutorialStarted,
    TutorialCompleted,
    LevelStarted,
    LevelCompleted,
    InterstitialStarted,
    InterstitialComplete,
    RewardedStarted,
    RewardedComplete,
};

// The match is exact and case-sensitive. The table is built once, and its string_view keys can
// stay because they point at literals.
Kind KindOf(std::string_view name) {
    static const std::unordered_map<std::string_view, Kind> kinds = {
        {"session_first", Kind::SessionFirst},
        {"tutorial_started", Kind::TutorialStarted},
        {"tutorial_completed", Kind::TutorialCompleted},
        {"level_started", Kind::LevelStarted},
        {"level_completed", Kind::LevelCompleted},
        {"interstitial_started", Kind::InterstitialStarted},
        {"interstitial_complete", Kind::InterstitialComplete},
        {"rewarded_started", Kind::RewardedStarted},
        {"rewarded_complete", Kind::RewardedComplete},
    };
    auto it = kinds.find(name);
    return it == kinds.end() ? Kind::Other : it->second;
}

// Zero is a real id, the first one Names hands out, so a missing placement needs a value from the
// far end of the range.
constexpr std::uint32_t kNone = 0xffffffffu;
constexpr std::int64_t kDayMs = 86400000;

// One event, as small as the figures need.
struct Row {
    std::uint32_t device;
    std::uint32_t session;
    std::int64_t time;
    std::int64_t seq;
    std::int32_t level;       // "levelID" of a level event, 0 when it has none
    std::uint32_t placement;  // "levelID" of an ad event (its placement), kNone when it has none
    Kind kind;
};

// Together with std::equal_to<> this lets ids_.find take a string_view directly, so looking up a
// known string does not build a std::string for each event.
struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Numbers strings: the same string, the same number.
class Names {
  public:
    // Ids are dense and start at 0: "a", "b", "a" give 0, 1, 0. That is why an id can index names_
    // here and sessionStart in BuildReport.
    std::uint32_t Id(std::string_view text) {
        auto it = ids_.find(text);
        if (it != ids_.end()) return it->second;
        const auto id = static_cast<std::uint32_t>(names_.size());
        names_.emplace_back(text);
        ids_.emplace(names_.back(), id);
        return id;
    }
    // The id must come from this object, as there is no bounds check. The reference holds only
    // until Id adds another name, since the vector may then move its strings; BuildReport calls
    // this after the scan has ended.
    const std::string& Name(std::uint32_t id) const { return names_[id]; }
    std::size_t Size() const { return names_.size(); }

  private:
    std::unordered_map<std::string, std::uint32_t, TransparentHash, std::equal_to<>> ids_;
    std::vector<std::string> names_;
};

// Reads the top-level "levelID" of a properties object without building the object.
class LevelIdReader final : public nlohmann::json_sax<json> {
  public:
    // At most one of the two flags gets set, because the callback that sets it returns false and
    // so ends the parse.
    bool isNumber = false, isText = false;
    std::int64_t number = 0;
    std::string text;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    // The parser reports negative integers here and the others through number_unsigned;
    // BuildReport later drops values below 1.
    bool number_integer(number_integer_t value) override {
        if (Wanted()) {
            isNumber = true;
            number = value;
            return false;
        }
        return Value();
    }
    bool number_unsigned(number_unsigned_t value) override {
        // A number above the int32 range counts as no level at all, and reading goes on after it.
        if (Wanted() && value <= 0x7fffffffu) {
            isNumber = true;
            number = static_cast<std::int64_t>(value);
            return false;
        }
        return Value();
    }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& value) override {
        if (Wanted()) {
            isText = true;
            text = std::move(value);
            return false;
        }
        return Value();
    }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    // Only a key directly inside the outermost object counts. For {"a":{"levelID":3},"levelID":7}
    // the inner key is seen at depth 2 and ignored, and the result is 7.
    bool key(string_t& name) override {
        atLevelId_ = depth_ == 1 && name == "levelID";
        return true;
    }
    // Returning false ends the parse quietly, so malformed properties leave the reader without a
    // value instead of throwing out of the scan.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool Wanted() const { return depth_ == 1 && atLevelId_; }
    // Uses up the pending key, so that a value of an unwanted type does not leave the flag set for
    // a later one.
    bool Value() {
        atLevelId_ = false;
        return true;
    }
    // Clearing the flag keeps an array or object under "levelID" from supplying its contents as
    // the level. The eighth nested container ends the parse, which bounds the depth.
    bool Open() {
        atLevelId_ = false;
        return ++depth_ < 8;
    }
    bool Close() {
        --depth_;
        return true;
    }
    int depth_ = 0;
    bool atLevelId_ = false;
};

// Written as a list of exceptions, so a kind added to the enum has its properties parsed unless it
// is named here.
bool NeedsLevelId(Kind kind) {
    return kind != Kind::Other && kind != Kind::SessionFirst && kind != Kind::TutorialStarted &&
           kind != Kind::TutorialCompleted;
}

// Rounds towards minus infinity, where plain division would put the day before the epoch into day
// 0 as well: -1 gives -((1 + 86399999) / 86400000) = -1, and 0 gives 0.
std::int64_t DayOf(std::int64_t ms) {
    return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
}

// The first four count devices, the attempts count single tries, and seconds holds one entry per
// completed attempt with a usable duration.
struct LevelTally {
    std::size_t started = 0, completed = 0, failed = 0, stopped = 0, attempts = 0, failedAttempts = 0;
    std::vector<double> seconds;
};

}  // namespace

// Takes its values by copy because it sorts them. An empty input gives all zeros, so callers look
// at count before showing the rest.
Spread Spread::Of(std::vector<double> values) {
    Spread s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    // Quantiles by linear interpolation between the closest ranks.
    auto at = [&](double q) {
        // For 10, 20, 30, 40 the lower quartile sits at 0.25 * 3 = 0.75, which gives 10 + (20 -
        // 10) * 0.75 = 17.5.
        const double position = q * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(std::floor(position));
        // At the last rank there is no higher neighbour, so the index is held at the end of the
        // vector.
        const auto above = std::min(below + 1, values.size() - 1);
        return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
    };
    s.min = values.front();
    s.lowerQuartile = at(0.25);
    s.median = at(0.5);
    s.upperQuartile = at(0.75);
    s.max = values.back();
    return s;
}

ReportFigures BuildReport(EventStore& store) {
    Names devices, sessions, placements;
    std::vector<Row> rows;
    ReportFigures figures;
    bool any = false;
    store.Scan([&](const StoredEvent& event) {
        Row row{
            devices.Id(event.deviceId), sessions.Id(event.sessionId), event.timeMs, event.sequence, 0, kNone,
            KindOf(event.name)};
        // The flag is needed because both times start at 0, which would otherwise win as the
        // minimum over any later date.
        if (!any || event.timeMs < figures.firstMs) figures.firstMs = event.timeMs;
        if (!any || event.timeMs > figures.lastMs) figures.lastMs = event.timeMs;
        any = true;
        if (NeedsLevelId(row.kind)) {
            // A fresh reader for each event, since its depth and flags are not reset between
            // parses.
            LevelIdReader reader;
            // The result is ignored on purpose: it is false both when the value was found early
            // and when the text is malformed. What the reader holds decides.
            json::sax_parse(event.properties, &reader);
            // A number becomes the level and a text becomes the placement, whichever kind the
            // event is. A level event with a text therefore keeps level 0, and an ad event with a
            // number keeps kNone.
            if (reader.isNumber && reader.number >= 1 && reader.number <= 0x7fffffff)
                row.level = static_cast<std::int32_t>(reader.number);
            else if (reader.isText)
                row.placement = placements.Id(reader.text);
        }
        rows.push_back(row);
    });
    figures.events = rows.size();
    figures.devices = devices.Size();
    figures.sessions = sessions.Size();
    // With no rows the bucket list stays empty too; the code below relies on at least one event
    // for the last day.
    if (rows.empty()) return figures;

    // A device's events in the order it logged them: its sessions by their first event, each session
    // by sequence number (its own clock may jump, the sequence does not).
    std::vector<std::int64_t> sessionStart(sessions.Size(), INT64_MAX);
    for (const Row& row : rows)
        sessionStart[row.session] = std::min(sessionStart[row.session], row.time);
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.device != b.device) return a.device < b.device;
        if (a.session != b.session) {
            if (sessionStart[a.session] != sessionStart[b.session])
                return sessionStart[a.session] < sessionStart[b.session];
            // Sessions that start in the same millisecond still need a fixed order, or their rows
            // would mix and be counted as more sessions.
            return a.session < b.session;
        }
        return a.seq < b.seq;
    });

    std::map<int, LevelTally> levels;
    std::vector<double> sessionCounts;
    std::size_t buckets[5] = {0, 0, 0, 0, 0};
    const std::int64_t lastDay = DayOf(figures.lastMs);

    for (std::size_t begin = 0; begin < rows.size();) {
        std::size_t end = begin;
        while (end < rows.size() && rows[end].device == rows[begin].device)
            ++end;
        std::set<int> started, completed, failed;
        std::set<std::int64_t> days;
        std::size_t deviceSessions = 0;
        bool firstRun = false, tutorialStarted = false, tutorialCompleted = false;
        struct Attempt {
            bool open = false;
            int level = 0;
            std::int64_t start = 0;
            bool timedOut = false;
        } attempt;
        int lastLevel = 0;
        bool lastCompleted = false;
        // Ends the open attempt. One that timed out and was then won counts as failed and still
        // yields a duration: from 1000 to 61000 ms gives 60 seconds.
        auto close = [&](bool won, std::int64_t at) {
            LevelTally& tally = levels[attempt.level];
            if (!won || attempt.timedOut) {
                ++tally.failedAttempts;
                failed.insert(attempt.level);
            }
            // A device clock set back during the attempt leaves no usable duration.
            if (won && at >= attempt.start)
                tally.seconds.push_back(static_cast<double>(at - attempt.start) / 1000.0);
            attempt.open = false;
        };
        for (std::size_t i = begin; i < end; ++i) {
            const Row& row = rows[i];
            // Rows of a session are adjacent after the sort, so each change of session number is a
            // new session.
            if (i == begin || row.session != rows[i - 1].session) ++deviceSessions;
            days.insert(DayOf(row.time));
            const std::string* placement = row.placement == kNone ? nullptr : &placements.Name(row.placement);
            switch (row.kind) {
                case Kind::SessionFirst:
                    firstRun = true;
                    break;
                case Kind::TutorialStarted:
                    tutorialStarted = true;
                    break;
                case Kind::TutorialCompleted:
                    tutorialCompleted = true;
                    break;
                case Kind::LevelStarted:
                    if (row.level == 0) break;
                    // A level started again before it was completed: that attempt failed (a restart
                    // after the timer ran out, or the game was left and opened again).
                    if (attempt.open) close(false, row.time);
                    attempt = {true, row.level, row.time, false};
                    ++levels[row.level].attempts;
                    started.insert(row.level);
                    lastLevel = row.level;
                    lastCompleted = false;
                    break;
                case Kind::LevelCompleted: {
                    // A completion without a usable level is credited to the open attempt; with
                    // none open it is dropped.
                    const int level = row.level ? row.level : (attempt.open ? attempt.level : 0);
                    if (level == 0) break;
                    // A completion of another level leaves the open attempt running, yet still
                    // counts for the device below.
                    if (attempt.open && attempt.level == level) close(true, row.time);
                    completed.insert(level);
                    if (level == lastLevel) lastCompleted = true;
                    break;
                }
                case Kind::RewardedStarted:
                    if (!placement) break;
                    ++figures.rewarded[*placement].started;
                    // The "+45 S" offer is only made on the failure screen: the timer ran out.
                    if (*placement == "more_time" && attempt.open) attempt.timedOut = true;
                    break;
                case Kind::RewardedComplete:
                    if (!placement) break;
                    ++figures.rewarded[*placement].completed;
                    if (*placement == "more_time") figures.secondsBought += kMoreTimeSeconds;
                    break;
                case Kind::InterstitialStarted:
                    if (placement) ++figures.interstitial[*placement].started;
                    break;
                case Kind::InterstitialComplete:
                    if (placement) ++figures.interstitial[*placement].completed;
                    break;
                case Kind::Other:
                    break;
            }
        }
        // The last attempt may still be under way or given up: it neither failed nor succeeded yet.
        if (attempt.open && attempt.timedOut) {
            // Only attempts still open get here, so a failure already recorded by close is not
            // added again.
            ++levels[attempt.level].failedAttempts;
            failed.insert(attempt.level);
        }
        if (lastLevel && !lastCompleted) ++levels[lastLevel].stopped;
        // The sets hold a level once however often the device played it, so these three add
        // devices, not attempts.
        for (int level : started)
            ++levels[level].started;
        for (int level : completed)
            ++levels[level].completed;
        for (int level : failed)
            ++levels[level].failed;

        figures.firstRuns += firstRun;
        figures.tutorialStarted += tutorialStarted;
        figures.tutorialCompleted += tutorialCompleted;
        figures.afterTutorial += started.count(2) ? 1 : 0;

        sessionCounts.push_back(static_cast<double>(deviceSessions));
        // A device has at least one row and so at least one session: 1, 2, 4, 9 and 10 sessions
        // land in buckets 0, 1, 2, 3 and 4.
        ++buckets[deviceSessions == 1   ? 0
                  : deviceSessions == 2 ? 1
                  : deviceSessions <= 4 ? 2
                  : deviceSessions <= 9 ? 3
                                        : 4];
        const std::int64_t firstDay = *days.begin();
        for (auto [after, returns] : {std::pair{1, &figures.day1}, std::pair{7, &figures.day7}}) {
            // A device that has not had the time to return is left out of the share. First seen on
            // day 100 with the data ending on day 105, it counts for day 1 (101) but not for day 7
            // (107).
            if (firstDay + after > lastDay) continue;
            ++returns->eligible;
            if (days.count(firstDay + after)) ++returns->returned;
        }
        begin = end;
    }

    // The map is ordered by level number, which gives figures.levels its order.
    for (auto& [level, tally] : levels) {
        LevelFigures out;
        out.level = level;
        out.started = tally.started;
        out.completed = tally.completed;
        out.failed = tally.failed;
        out.stopped = tally.stopped;
        out.attempts = tally.attempts;
        out.failedAttempts = tally.failedAttempts;
        out.secondsToComplete = Spread::Of(std::move(tally.seconds));
        figures.levels.push_back(std::move(out));
    }
    const char* labels[5] = {"1", "2", "3-4", "5-9", "10+"};
    // Empty buckets are written as well, so a report with events has all five.
    for (int i = 0; i < 5; ++i)
        figures.sessionsPerDevice.emplace_back(labels[i], buckets[i]);
    figures.sessionsSpread = Spread::Of(std::move(sessionCounts));
    return figures;
}

}  // namespace collector
