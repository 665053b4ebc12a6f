// The report's two forms: a self-contained HTML page and CSV.

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "apps/collector/Report.h"
#include "apps/collector/Svg.h"

namespace collector {
namespace {

using svg::Escape;

// The time point is on the system clock's UTC scale, with no local zone applied. Milliseconds are
// dropped because the format stops at minutes.
std::string Day(std::int64_t ms) {
    const std::chrono::sys_time<std::chrono::milliseconds> at{std::chrono::milliseconds(ms)};
    return fmt::format("{:%Y-%m-%d %H:%M}", std::chrono::time_point_cast<std::chrono::seconds>(at));
}

// Picks a precision that suits the length: 45 gives "45 s", 7.25 gives "7.25 s", 64.3 gives "64 s"
// and 125.6 gives "2:06 min".
std::string Seconds(double value) {
    // The tolerance lets an interpolated value that misses a whole number by rounding noise print
    // without decimals.
    if (value < 120 && std::fabs(value - std::round(value)) < 1e-9) return fmt::format("{:.0f} s", value);
    if (value < 10) return fmt::format("{:.2f} s", value);
    if (value < 120) return fmt::format("{:.0f} s", value);
    // Rounding comes before the split into minutes, so the seconds part cannot show 60: 179.7
    // becomes 180 and prints as "3:00 min".
    const auto whole = static_cast<long long>(std::lround(value));
    return fmt::format("{}:{:02d} min", whole / 60, whole % 60);
}

// A dash marks a share that has no base, which also avoids dividing by zero. One of three gives
// "33%". The result can pass 100% where part is not a subset of whole, such as a completion stored
// without its start.
std::string Percent(std::size_t part, std::size_t whole) {
    if (whole == 0) return "-";
    return fmt::format("{:.0f}%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

// Goes into the page's style element as it stands, without escaping. It has to remain free of
// outside references, because the page's policy blocks loading them.
constexpr const char* kStyle = R"(
body { font-family: system-ui, sans-serif; margin: 24px auto; max-width: 800px; color: #222; padding: 0 16px; }
h1 { font-size: 26px; margin-bottom: 4px; }
h2 { font-size: 19px; margin-top: 36px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
p.meta, p.note { color: #555; font-size: 14px; }
table { border-collapse: collapse; margin: 10px 0; font-size: 14px; }
th, td { border: 1px solid #ccc; padding: 3px 10px; text-align: right; }
th:first-child, td:first-child { text-align: left; }
th { background: #f2f2f2; }
.empty { font-size: 18px; padding: 24px; background: #fff4e5; border: 1px solid #f0c080; }
svg { display: block; margin: 8px 0; max-width: 100%; height: auto; }
)";

// Headings and cells are escaped here, so callers pass plain text; markup in a cell would show up
// as text. Nothing checks that a row has as many cells as the head, so the two must be kept in
// step by the caller.
std::string Table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows) {
    std::string out = "<table><tr>";
    for (const auto& h : head)
        out += "<th>" + Escape(h) + "</th>";
    out += "</tr>";
    for (const auto& row : rows) {
        out += "<tr>";
        for (const auto& cell : row)
            out += "<td>" + Escape(cell) + "</td>";
        out += "</tr>";
    }
    return out + "</table>";
}

// The chart and the table are filled in one loop from the same figures, so they cannot disagree.
std::string LevelsSection(const ReportFigures& f) {
    std::string out = "<h2>Levels: how far players get</h2>";
    if (f.levels.empty()) return out + "<p>No level was started.</p>";
    std::vector<std::string> names;
    // Position i in each series belongs to names[i], which is why the loop adds one value to all
    // four on every pass.
    svg::Series started{"started", "#4e79a7", {}}, completed{"completed", "#59a14f", {}},
        failed{"failed", "#e15759", {}}, stopped{"stopped here", "#f28e2b", {}};
    std::vector<std::vector<std::string>> rows;
    for (const auto& level : f.levels) {
        names.push_back(std::to_string(level.level));
        started.values.push_back(static_cast<double>(level.started));
        completed.values.push_back(static_cast<double>(level.completed));
        failed.values.push_back(static_cast<double>(level.failed));
        stopped.values.push_back(static_cast<double>(level.stopped));
        // The cells follow the order of the headings given to Table below; moving one means moving
        // the other. The percentage compares devices, not attempts: 8 completed of 10 started
        // gives "80%".
        rows.push_back({std::to_string(level.level), std::to_string(level.started),
                        std::to_string(level.completed), Percent(level.completed, level.started),
                        std::to_string(level.failed), std::to_string(level.stopped),
                        std::to_string(level.attempts), std::to_string(level.failedAttempts)});
    }
    out += svg::GroupedBars("Devices per level: started, completed, failed, stopped here", names,
                            {started, completed, failed, stopped}, "level", "devices");
    out += Table({"level", "started", "completed", "completed of started", "failed", "stopped here",
                  "attempts", "failed attempts"},
                 rows);
    out +=
        "<p class=\"note\">Devices, each counted once per level. <b>Failed</b>: an attempt ended without a "
        "completion (the timer ran out and the +45 s offer was taken, or the level was started again: a "
        "restart, or the game closed and opened). <b>Stopped here</b>: the last level the device started, "
        "not completed. <b>Completed</b>: the player moved on to the next level.</p>";
    return out;
}

std::string TimeSection(const ReportFigures& f) {
    std::string out = "<h2>Time per level</h2>";
    std::vector<std::string> names;
    std::vector<Spread> spreads;
    std::vector<std::vector<std::string>> rows;
    for (const auto& level : f.levels) {
        names.push_back(std::to_string(level.level));
        // Added even when nobody completed the level, so that spreads stays lined up with names.
        spreads.push_back(level.secondsToComplete);
        const Spread& s = level.secondsToComplete;
        // An empty spread holds zeros, which would read as levels finished in 0 seconds; dashes
        // say that nothing was measured.
        if (s.count)
            rows.push_back({std::to_string(level.level), std::to_string(s.count), Seconds(s.median),
                            Seconds(s.lowerQuartile) + " to " + Seconds(s.upperQuartile),
                            Seconds(s.min) + " to " + Seconds(s.max)});
        else
            rows.push_back({std::to_string(level.level), "0", "-", "-", "-"});
    }
    // Without levels the chart and table are left out, and the note below is still written.
    if (!f.levels.empty()) {
        // The chart receives Seconds as its formatter, the same one the table uses.
        out += svg::BoxPlot("Time from a level's start to moving on, completed attempts", names, spreads,
                            "seconds", [](double v) { return Seconds(v); });
        out += Table({"level", "completed attempts", "median", "middle half", "range"}, rows);
    }
    out +=
        "<p class=\"note\">From the level's start (its menu) to moving on from the success screen, by the "
        "device's clock: play, the intro, the +45 s bought, the success screen and its ads. The game's "
        "events "
        "carry no time left on the timer, so it cannot be shown here.</p>";
    return out;
}

// The steps are counted independently of each other: a device whose first run was not reported
// still adds to the later ones. A bar can thus be longer than the one above it, with a share over
// 100%.
std::string TutorialSection(const ReportFigures& f) {
    std::string out = "<h2>Tutorial</h2>";
    // The base of all four shares: 30 tutorial starts with 40 first runs give "75%". If no first
    // run was reported, all four show a dash.
    const std::size_t base = f.firstRuns;
    out += svg::HorizontalBars(
        "Tutorial funnel: devices at each step",
        {{"first run", static_cast<double>(f.firstRuns), Percent(f.firstRuns, base)},
         {"tutorial started", static_cast<double>(f.tutorialStarted), Percent(f.tutorialStarted, base)},
         {"tutorial completed", static_cast<double>(f.tutorialCompleted), Percent(f.tutorialCompleted, base)},
         {"level 2 started", static_cast<double>(f.afterTutorial), Percent(f.afterTutorial, base)}},
        "#76b7b2");
    out += "<p class=\"note\">Devices; percentages of the devices whose first run was reported.</p>";
    return out;
}

std::string ReturnsSection(const ReportFigures& f) {
    std::string out = "<h2>Sessions and returns</h2>";
    std::vector<std::string> names;
    svg::Series devices{"devices", "#9c755f", {}};
    // Keeps the bucket order set by BuildReport, from fewest sessions to most.
    for (const auto& [label, count] : f.sessionsPerDevice) {
        names.push_back(label);
        devices.values.push_back(static_cast<double>(count));
    }
    out +=
        svg::GroupedBars("Devices by number of sessions", names, {devices}, "sessions per device", "devices");
    // The return type is spelled out because a braced list alone gives a lambda nothing to deduce
    // from. The share is taken of the eligible devices only: 10 returned of 50 gives "20%",
    // however many newer devices there are.
    auto line = [](const char* name, const ReturnFigures& r) -> std::vector<std::string> {
        return {name, std::to_string(r.eligible), std::to_string(r.returned),
                Percent(r.returned, r.eligible)};
    };
    out += Table({"", "devices that could return", "returned", "share"},
                 {line("day 1", f.day1), line("day 7", f.day7)});
    // The arguments fill the text in the order median, lower quartile, upper quartile. The {:g}
    // format prints 2 as "2" and 2.5 as "2.5", as interpolated medians may fall between whole
    // numbers.
    out += fmt::format(
        "<p class=\"note\">A session is one start of the game; sessions per device: median {}, middle half "
        "{} to "
        "{}. Day N: the device was seen again exactly N days (UTC, device clock) after the day it was first "
        "seen. "
        "A device could return on that day when it was first seen at least N days before the last event "
        "stored.</p>",
        Escape(fmt::format("{:g}", f.sessionsSpread.median)),
        Escape(fmt::format("{:g}", f.sessionsSpread.lowerQuartile)),
        Escape(fmt::format("{:g}", f.sessionsSpread.upperQuartile)));
    return out;
}

// Rewarded and interstitial ads share one chart and one table. The prefix in the name keeps them
// apart when both use the same placement.
std::string AdsSection(const ReportFigures& f) {
    std::string out = "<h2>Ads</h2>";
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> names;
    svg::Series offered{"rewarded started", "#b07aa1", {}}, watched{"rewarded completed", "#59a14f", {}};
    // Both maps are ordered by placement, so the rows come out in the same order for the same
    // data.
    for (const auto& [placement, ad] : f.rewarded) {
        names.push_back("rewarded: " + placement);
        offered.values.push_back(static_cast<double>(ad.started));
        watched.values.push_back(static_cast<double>(ad.completed));
        rows.push_back({"rewarded: " + placement, std::to_string(ad.started), std::to_string(ad.completed),
                        Percent(ad.completed, ad.started)});
    }
    for (const auto& [placement, ad] : f.interstitial) {
        names.push_back("interstitial: " + placement);
        offered.values.push_back(static_cast<double>(ad.started));
        watched.values.push_back(static_cast<double>(ad.completed));
        rows.push_back({"interstitial: " + placement, std::to_string(ad.started),
                        std::to_string(ad.completed), Percent(ad.completed, ad.started)});
    }
    // Also reached when ad events exist but none carried a text placement, since BuildReport skips
    // those.
    if (rows.empty()) return out + "<p>No ad was requested.</p>";
    // The two series now hold both kinds of ad, so the names given at the start, which speak of
    // rewarded ads only, are replaced before drawing.
    offered.name = "requested";
    watched.name = "completed";
    out += svg::GroupedBars("Ads by placement: requested and completed", names, {offered, watched},
                            "placement", "ads");
    out += Table({"placement", "requested", "completed", "share"}, rows);
    // The seconds bought go through Seconds: two completed offers make 90 and print as "90 s",
    // three make 135 and print as "2:15 min".
    out += fmt::format(
        "<p class=\"note\">Rewarded: started when the player asks for the ad, completed when it ran to its "
        "end. "
        "Interstitial: requested at every break, completed when one was shown. Time bought with the +45 s "
        "offer: "
        "<b>{}</b>.</p>",
        Escape(Seconds(f.secondsBought)));
    return out;
}

// Fixed text that depends on no figure, so it appears in any report that has events.
std::string ShopSection() {
    return "<h2>Shop</h2><p>The game reports no event when an upgrade is bought, so upgrades per level "
           "cannot be "
           "counted from the stored events.</p>";
}

// A cell that a spreadsheet would take for a formula is written as text.
std::string CsvCell(const std::string& text) {
    std::string cell = text;
    // This comes before the quoting below so that the apostrophe ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@'))
        cell = "'" + cell;
    // Line breaks need quotes as much as commas do, or one cell would split into two rows.
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string out = "\"";
    // A quote inside a quoted cell is written twice: a"b becomes "a""b".
    for (char c : cell)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::string ReportHtml(const ReportFigures& f, const std::string& source) {
    // The policy forbids loading anything and allows only inline styles, which the style element
    // below needs. A script, font or picture added to the page would be blocked until the policy
    // is changed too.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Fire Brigade: player report</title><style>";
    out += kStyle;
    out += "</style></head><body><h1>Fire Brigade: player report</h1>";
    // An empty store gets its own page: the times are still 0 then, and the line below would show
    // them as dates in 1970.
    if (f.events == 0) {
        out += "<p class=\"meta\">From " + Escape(source) + ".</p>";
        out +=
            "<p class=\"empty\">The database holds no events yet: there is nothing to report. Point the game "
            "at "
            "the collector (FIREBRIGADE_ANALYTICS_URL and FIREBRIGADE_ANALYTICS_KEY) and play.</p>";
        return out + "</body></html>\n";
    }
    // The source is escaped here because this line does not go through Table.
    out += fmt::format(
        "<p class=\"meta\">{} events from {} devices in {} sessions, {} to {} UTC (device clocks). "
        "From {}.</p>",
        f.events, f.devices, f.sessions, Day(f.firstMs), Day(f.lastMs), Escape(source));
    out += LevelsSection(f);
    out += TimeSection(f);
    out += TutorialSection(f);
    out += ReturnsSection(f);
    out += AdsSection(f);
    out += ShopSection();
    return out + "</body></html>\n";
}

// Writes the figures in long form, one value per line, so a new figure adds lines and leaves the
// columns alone. Figures without a key leave that column empty.
std::string ReportCsv(const ReportFigures& f) {
    std::string out = "figure,key,measure,value\n";
    // All four columns pass through CsvCell, the keys above all, since placement names come from
    // the events themselves.
    auto row = [&](const std::string& figure, const std::string& key, const std::string& measure,
                   const std::string& value) {
        out += CsvCell(figure) + ',' + CsvCell(key) + ',' + CsvCell(measure) + ',' + CsvCell(value) + '\n';
    };
    auto count = [&](const std::string& figure, const std::string& key, const std::string& measure,
                     std::size_t value) { row(figure, key, measure, std::to_string(value)); };
    count("summary", "", "events", f.events);
    count("summary", "", "devices", f.devices);
    count("summary", "", "sessions", f.sessions);
    // Leaves the two times out of an empty report, where their 0 would read as a real moment.
    if (f.events) {
        row("summary", "", "first_event_ms", std::to_string(f.firstMs));
        row("summary", "", "last_event_ms", std::to_string(f.lastMs));
    }
    for (const auto& level : f.levels) {
        const std::string key = std::to_string(level.level);
        count("level_funnel", key, "started", level.started);
        count("level_funnel", key, "completed", level.completed);
        count("level_funnel", key, "failed", level.failed);
        count("level_funnel", key, "stopped", level.stopped);
        count("level_funnel", key, "attempts", level.attempts);
        count("level_funnel", key, "failed_attempts", level.failedAttempts);
        const Spread& s = level.secondsToComplete;
        // Written even when it is 0, so a reader can tell a level without completed attempts from
        // one that is absent.
        count("level_seconds_to_complete", key, "count", s.count);
        if (s.count) {
            // Three decimals keep the millisecond precision of the stored times: 61500 ms is
            // written as "61.500". Unlike the page, the file holds plain seconds that a program
            // can read.
            for (auto [measure, value] :
                 {std::pair{"min", s.min}, std::pair{"lower_quartile", s.lowerQuartile},
                  std::pair{"median", s.median}, std::pair{"upper_quartile", s.upperQuartile},
                  std::pair{"max", s.max}})
                row("level_seconds_to_complete", key, measure, fmt::format("{:.3f}", value));
        }
    }
    // In an empty report these would all be zeros, so they are left out; the three summary counts
    // already say that there is nothing.
    if (f.events) {
        count("tutorial", "", "first_run", f.firstRuns);
        count("tutorial", "", "tutorial_started", f.tutorialStarted);
        count("tutorial", "", "tutorial_completed", f.tutorialCompleted);
        count("tutorial", "", "level_2_started", f.afterTutorial);
        for (const auto& [label, devices] : f.sessionsPerDevice)
            count("sessions_per_device", label, "devices", devices);
        count("returns", "day_1", "eligible", f.day1.eligible);
        count("returns", "day_1", "returned", f.day1.returned);
        count("returns", "day_7", "eligible", f.day7.eligible);
        count("returns", "day_7", "returned", f.day7.returned);
    }
    for (const auto& [placement, ad] : f.rewarded) {
        count("rewarded", placement, "started", ad.started);
        count("rewarded", placement, "completed", ad.completed);
    }
    for (const auto& [placement, ad] : f.interstitial) {
        // The same field is called "started" for rewarded ads above. Whoever reads the file has to
        // expect both words, as the measure is part of what identifies a line.
        count("interstitial", placement, "requested", ad.started);
        count("interstitial", placement, "completed", ad.completed);
    }
    // Stands outside the loop over placements, so it is written with 0 even when no offer was
    // completed. It shares figure and key with the counts of that placement and differs from them
    // by its measure.
    if (f.events) row("rewarded", "more_time", "seconds_bought", std::to_string(f.secondsBought));
    return out;
}

}  // namespace collector
