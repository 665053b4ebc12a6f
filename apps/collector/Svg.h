#pragma once
// Small SVG charts for the report, drawn as text: grouped bars, horizontal bars (funnels) and box
// plots. Every label is escaped (placement names come from clients), and sizes are fixed so that the
// charts read the same in every browser without scripts or outside fonts.

#include <functional>
#include <string>
#include <vector>

#include "apps/collector/Report.h"

namespace collector::svg {

std::string Escape(const std::string& text);

struct Series {
    std::string name;
    std::string color;
    std::vector<double> values;  // one per category
};

// Vertical bars, one group per category, a legend above and the value over each bar.
std::string GroupedBars(const std::string& title, const std::vector<std::string>& categories,
                        const std::vector<Series>& series, const std::string& categoryAxis,
                        const std::string& valueAxis);

struct Bar {
    std::string label;
    double value = 0;
    std::string note;  // after the value, e.g. "50%"
};
// Horizontal bars with their labels on the left: a funnel when the values fall from top to bottom.
std::string HorizontalBars(const std::string& title, const std::vector<Bar>& bars, const std::string& color);

// One box per category: whiskers from the least to the greatest value, the box between the quartiles,
// a line at the median and the median written above.
std::string BoxPlot(const std::string& title, const std::vector<std::string>& categories,
                    const std::vector<Spread>& spreads, const std::string& valueAxis,
                    const std::function<std::string(double)>& format);

}  // namespace collector::svg
