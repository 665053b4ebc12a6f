/*
 * Builds each chart as one string of SVG elements. A chart function finds its largest value, turns
 * it into a round axis, opens the document, then appends grid, shapes and category labels and
 * closes it. The two vertical charts share the same plot area and axis helpers, while the
 * horizontal bars lay out their own rows. SVG's y grows downwards, so a value is drawn at the
 * plot's bottom edge minus its scaled height. Nothing is kept between calls.
 */
#include "apps/collector/Svg.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace collector::svg {
namespace {

// Pixels. The plot spans x from 64 to 744 (680 wide) and y from 40 to 260, and a vertical chart is
// 40 + 220 + 48 = 308 high.
constexpr double kWidth = 760;
constexpr double kLeft = 64, kRight = 16, kTop = 40, kPlot = 220, kBottom = 48;

// A round upper end for an axis and its step, so that the ticks read 0, 5, 10 ... or 0, 0.2, 0.4 ...
// Counts (`whole`) step by whole numbers only.
std::pair<double, double> NiceAxis(double max, bool whole) {
    // Also catches NaN. The top returned is above 0 in this case too, so callers can divide by it
    // when there is no data.
    if (!(max > 0)) return {1, whole ? 1 : 0.25};
    const double raw = max / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double residual = raw / magnitude;
    // Aims at about four steps, rounded up to 1, 2, 5 or 10 times a power of ten. A maximum of 18
    // gives raw 4.5, step 5 and top 20; 23 gives raw 5.75, step 10 and top 30.
    double step = (residual <= 1 ? 1 : residual <= 2 ? 2 : residual <= 5 ? 5 : 10) * magnitude;
    // A maximum of 1 would give a step of 0.5; for counts it becomes 1. Larger steps are whole
    // already.
    if (whole) step = std::max(step, 1.0);
    // The small subtraction keeps rounding noise in the division from adding an empty step when
    // the maximum lies exactly on a tick.
    const double top = std::ceil(max / step - 1e-9) * step;
    return {top, step};
}

// Whole values lose their decimals, values from 10 up keep one, and smaller ones keep two
// significant digits: 3 stays "3", 12.34 becomes "12.3" and 0.256 becomes "0.26".
std::string Number(double value) {
    if (std::fabs(value - std::round(value)) < 1e-9) return fmt::format("{:.0f}", value);
    if (std::fabs(value) >= 10) return fmt::format("{:.1f}", value);
    return fmt::format("{:.2g}", value);
}

// Leaves the svg element open; each chart appends the closing tag itself. The title is escaped
// once and used both as the accessible label and as the tooltip.
std::string Open(const std::string& title, double height) {
    return fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {0} {1}" width="{0}" height="{1}" role="img" )"
        R"(aria-label="{2}" font-family="system-ui, sans-serif" font-size="12"><title>{2}</title>)",
        kWidth, height, Escape(title));
}

// The value axis with its grid lines, and the frame of the plot.
std::string ValueAxis(double top, double step, const std::string& name,
                      const std::function<std::string(double)>& label) {
    std::string out;
    // Repeated addition drifts a little, so the limit lies half a step beyond the top. Otherwise
    // the last grid line could go missing.
    for (double v = 0; v <= top + step / 2; v += step) {
        const double y = kTop + kPlot - v / top * kPlot;
        out += fmt::format(R"(<line x1="{}" y1="{:.1f}" x2="{}" y2="{:.1f}" stroke="#ddd"/>)", kLeft, y,
                           kWidth - kRight, y);
        out += fmt::format(R"(<text x="{}" y="{:.1f}" text-anchor="end" fill="#555">{}</text>)", kLeft - 6,
                           y + 4, Escape(label(v)));
    }
    out += fmt::format(R"(<line x1="{0}" y1="{1}" x2="{0}" y2="{2}" stroke="#888"/>)", kLeft, kTop,
                       kTop + kPlot);
    out += fmt::format(R"(<line x1="{0}" y1="{1}" x2="{2}" y2="{1}" stroke="#888"/>)", kLeft, kTop + kPlot,
                       kWidth - kRight);
    out += fmt::format(
        R"svg(<text transform="translate(14 {:.1f}) rotate(-90)" text-anchor="middle" fill="#333">{}</text>)svg",
        kTop + kPlot / 2, Escape(name));
    return out;
}

// Category labels under the plot; with many categories only every few are written, so none overlap.
std::string CategoryLabels(const std::vector<std::string>& categories, const std::string& axis) {
    std::string out;
    const double group =
        (kWidth - kLeft - kRight) / static_cast<double>(std::max<std::size_t>(categories.size(), 1));
    std::size_t longest = 1;
    for (const auto& c : categories)
        longest = std::max(longest, c.size());
    // Estimates 7.5 pixels a byte for the longest label and writes every n-th one. With 20
    // categories a slot is 34 pixels; a longest label of 5 bytes needs 37.5, so every second label
    // is written.
    const auto every = static_cast<std::size_t>(std::ceil(static_cast<double>(longest) * 7.5 / group));
    for (std::size_t i = 0; i < categories.size(); i += std::max<std::size_t>(every, 1))
        out += fmt::format(R"(<text x="{:.1f}" y="{}" text-anchor="middle" fill="#333">{}</text>)",
                           kLeft + group * (static_cast<double>(i) + 0.5), kTop + kPlot + 16,
                           Escape(categories[i]));
    out += fmt::format(R"(<text x="{:.1f}" y="{}" text-anchor="middle" fill="#333">{}</text>)",
                       kLeft + (kWidth - kLeft - kRight) / 2, kTop + kPlot + 38, Escape(axis));
    return out;
}

// The limit counts bytes and must be at least 1. With 28, a longer ASCII label keeps 27 characters
// and gains the ellipsis.
std::string Shorten(const std::string& text, std::size_t most) {
    if (text.size() <= most) return text;
    std::size_t cut = most - 1;
    // Bytes of the form 10xxxxxx continue a character. The cut moves back until the first byte
    // dropped starts one, so what is kept ends on a whole character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;  // never inside a UTF-8 sequence
    return text.substr(0, cut) + "\u2026";
}

}  // namespace

// Makes text fit for both element content and quoted attributes. Each input byte is handled once,
// so an ampersand written here is not escaped again.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Control characters are not allowed in XML text.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                    out += ' ';
                else
                    out += c;
        }
    }
    return out;
}

std::string GroupedBars(const std::string& title, const std::vector<std::string>& categories,
                        const std::vector<Series>& series, const std::string& categoryAxis,
                        const std::string& valueAxis) {
    double max = 0;
    for (const auto& s : series)
        for (double v : s.values)
            max = std::max(max, v);
    // Bars show counts, hence the whole-number axis. The scale is shared by all series, so their
    // bars can be compared.
    const auto [top, step] = NiceAxis(max, true);
    std::string out = Open(title, kTop + kPlot + kBottom);
    out += ValueAxis(top, step, valueAxis, [](double v) { return Number(v); });
    // The legend, in a row above the plot.
    double x = kLeft;
    for (const auto& s : series) {
        out += fmt::format(R"(<rect x="{:.1f}" y="8" width="12" height="12" fill="{}"/>)", x, s.color);
        out += fmt::format(R"(<text x="{:.1f}" y="18" fill="#333">{}</text>)", x + 17, Escape(s.name));
        // Moves on by the swatch and its gap (12 + 5), an estimated 7.2 pixels per byte of the
        // name, and 22 before the next entry.
        x += 17 + 7.2 * static_cast<double>(s.name.size()) + 22;
    }
    const double group =
        (kWidth - kLeft - kRight) / static_cast<double>(std::max<std::size_t>(categories.size(), 1));
    // Bars fill at most 80% of a slot and are never wider than 30. With 6 categories and 2 series
    // a slot is about 113 pixels, so the bars are 30 wide and the pair is centred with about 27
    // free on each side.
    const double bar =
        std::min(30.0, group * 0.8 / static_cast<double>(std::max<std::size_t>(series.size(), 1)));
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const double x0 =
            kLeft + group * static_cast<double>(i) + (group - bar * static_cast<double>(series.size())) / 2;
        for (std::size_t k = 0; k < series.size(); ++k) {
            // A series shorter than the category list counts as 0 for the rest, so its bars still
            // get a place and a tooltip.
            const double value = i < series[k].values.size() ? series[k].values[i] : 0;
            const double h = value / top * kPlot;
            const double bx = x0 + bar * static_cast<double>(k);
            out += fmt::format(
                R"(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" fill="{}"><title>{}: {}</title></rect>)",
                bx, kTop + kPlot - h, std::max(bar - 2, 1.0), h, series[k].color,
                Escape(series[k].name + ", " + categories[i]), Number(value));
            // A value over its bar where there is room for three digits.
            if (bar >= 16)
                out += fmt::format(
                    R"(<text x="{:.1f}" y="{:.1f}" text-anchor="middle" font-size="10" fill="#333">{}</text>)",
                    bx + (bar - 2) / 2, kTop + kPlot - h - 3, Number(value));
        }
    }
    out += CategoryLabels(categories, categoryAxis);
    return out + "</svg>";
}

std::string HorizontalBars(const std::string& title, const std::vector<Bar>& bars, const std::string& color) {
    constexpr double kRow = 30, kLabel = 200, kAfter = 150;
    double max = 0;
    for (const auto& b : bars)
        max = std::max(max, b.value);
    const double height = 12 + kRow * static_cast<double>(bars.size());
    std::string out = Open(title, height);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double y = 6 + kRow * static_cast<double>(i);
        // The longest bar gets 760 - 200 - 150 = 410 pixels and the others their share, so half
        // the maximum is 205. When no value is above 0, all lengths are 0, and the 1 pixel minimum
        // below keeps the rows visible.
        const double length = max > 0 ? bars[i].value / max * (kWidth - kLabel - kAfter) : 0;
        out += fmt::format(R"(<text x="{}" y="{:.1f}" text-anchor="end" fill="#333">{}</text>)", kLabel - 10,
                           y + 16, Escape(Shorten(bars[i].label, 28)));
        out += fmt::format(R"(<rect x="{}" y="{:.1f}" width="{:.1f}" height="20" fill="{}"/>)", kLabel, y + 2,
                           std::max(length, 1.0), color);
        std::string value = Number(bars[i].value);
        if (!bars[i].note.empty()) value += "  (" + bars[i].note + ")";
        out += fmt::format(R"(<text x="{:.1f}" y="{:.1f}" fill="#333">{}</text>)",
                           kLabel + std::max(length, 1.0) + 6, y + 16, Escape(value));
    }
    return out + "</svg>";
}

std::string BoxPlot(const std::string& title, const std::vector<std::string>& categories,
                    const std::vector<Spread>& spreads, const std::string& valueAxis,
                    const std::function<std::string(double)>& format) {
    double max = 0;
    for (const auto& s : spreads)
        if (s.count) max = std::max(max, s.max);
    // Room above the tallest whisker for its median's label.
    const auto axis = NiceAxis(max * 1.12, false);
    const double top = axis.first, step = axis.second;
    std::string out = Open(title, kTop + kPlot + kBottom);
    out += ValueAxis(top, step, valueAxis, format);
    const double group =
        (kWidth - kLeft - kRight) / static_cast<double>(std::max<std::size_t>(categories.size(), 1));
    const double box = std::min(44.0, group * 0.5);
    auto y = [&](double v) { return kTop + kPlot - v / top * kPlot; };
    // Stops at the shorter of the two lists, so a category without a spread gets its axis label
    // but no mark.
    for (std::size_t i = 0; i < categories.size() && i < spreads.size(); ++i) {
        const Spread& s = spreads[i];
        const double cx = kLeft + group * (static_cast<double>(i) + 0.5);
        // Without values the other figures mean nothing, so the slot says "none" instead of
        // showing a box at zero.
        if (!s.count) {
            out += fmt::format(
                R"(<text x="{:.1f}" y="{:.1f}" text-anchor="middle" font-size="10" fill="#888">none</text>)",
                cx, kTop + kPlot - 6);
            continue;
        }
        out += fmt::format(R"(<line x1="{0:.1f}" y1="{1:.1f}" x2="{0:.1f}" y2="{2:.1f}" stroke="#4e79a7"/>)",
                           cx, y(s.min), y(s.max));
        for (double v : {s.min, s.max})
            out += fmt::format(R"(<line x1="{:.1f}" y1="{:.1f}" x2="{:.1f}" y2="{:.1f}" stroke="#4e79a7"/>)",
                               cx - box / 4, y(v), cx + box / 4, y(v));
        out += fmt::format(
            R"(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" fill="#a0cbe8" stroke="#4e79a7"><title>{}: median {}, quartiles {} to {}, {} to {}, {} values</title></rect>)",
            cx - box / 2, y(s.upperQuartile), box, std::max(y(s.lowerQuartile) - y(s.upperQuartile), 1.0),
            Escape(categories[i]), Escape(format(s.median)), Escape(format(s.lowerQuartile)),
            Escape(format(s.upperQuartile)), Escape(format(s.min)), Escape(format(s.max)), s.count);
        out += fmt::format(
            R"(<line x1="{:.1f}" y1="{:.1f}" x2="{:.1f}" y2="{:.1f}" stroke="#1f3b57" stroke-width="2"/>)",
            cx - box / 2, y(s.median), cx + box / 2, y(s.median));
        // A slot is 44 pixels or wider up to 15 categories (680 / 15 is about 45). With more, the
        // median is found only in the tooltip.
        if (group >= 44)
            out += fmt::format(
                R"(<text x="{:.1f}" y="{:.1f}" text-anchor="middle" font-size="10" fill="#333">{}</text>)",
                cx, y(s.max) - 5, Escape(format(s.median)));
    }
    out += CategoryLabels(categories, "level");
    return out + "</svg>";
}

}  // namespace collector::svg
