/*
 * Keeps a table of rows, each with one function that formats a generator value and one that steps
 * it, and draws them from top to bottom. A press calls the row's function on the generator at once
 * and makes Draw return true. RowCount and Draw read the same table, so a row added there also
 * reaches the layout that is computed from the count.
 */
#include "SettingsPanel.h"

#include <fmt/format.h>

#include <functional>
#include <string>

#include "blockmap/core/VimbleGenerator.h"
#include "engine/gui/Gui.h"

namespace vimble::studio {

using VimbleMapEditor::Core::GroundStyle;
using VimbleMapEditor::Core::VimbleGenerator;

namespace {

struct Row {
    const char* label;
    std::function<std::string(const VimbleGenerator&)> value;
    // The direction is multiplied into the row's own step, such as 8 for the sizes or 0.5 for the
    // radius. The on/off rows ignore it, so either button toggles them.
    std::function<void(VimbleGenerator&, int direction)> change;  // −1 lower, +1 raise (or switch)
};

const char* StyleName(GroundStyle style) {
    switch (style) {
        case GroundStyle::Island:
            return "Island";
        case GroundStyle::Basin:
            return "Basin";
        default:
            return "Mainland";
    }
}

std::string OnOff(bool on) {
    return on ? "on" : "off";
}

const std::vector<Row>& Rows() {
    // Built on the first call and kept. The functions receive the generator as an argument and
    // capture nothing, so one table serves whichever generator is drawn.
    static const std::vector<Row> rows = {
        {"Size X", [](const auto& g) { return std::to_string(g.SizeX()); },
         [](auto& g, int d) { g.SetSizeX(g.SizeX() + 8 * d); }},
        {"Size Z", [](const auto& g) { return std::to_string(g.SizeY()); },
         [](auto& g, int d) { g.SetSizeY(g.SizeY() + 8 * d); }},
        {"Passes", [](const auto& g) { return std::to_string(g.Ground_Iteration()); },
         [](auto& g, int d) { g.SetGround_Iteration(g.Ground_Iteration() + d); }},
        {"Radius", [](const auto& g) { return fmt::format("{:g}", g.Ground_IterationRadius()); },
         [](auto& g, int d) {
             g.SetGround_IterationRadius(g.Ground_IterationRadius() + 0.5f * static_cast<float>(d));
         }},
        {"Min height", [](const auto& g) { return std::to_string(g.Ground_MinHeight()); },
         [](auto& g, int d) { g.SetGround_MinHeight(g.Ground_MinHeight() + d); }},
        {"Max height", [](const auto& g) { return std::to_string(g.Ground_MaxHeight()); },
         [](auto& g, int d) { g.SetGround_MaxHeight(g.Ground_MaxHeight() + d); }},
        {"Edge", [](const auto& g) { return std::to_string(g.Ground_Edge()); },
         [](auto& g, int d) { g.SetGround_Edge(g.Ground_Edge() + d); }},
        {"Style", [](const auto& g) { return std::string(StyleName(g.Ground_Style())); },
         [](auto& g, int d) {
             // Adding 3 keeps the sum from going negative before the remainder: style 0 lowered
             // gives 2, and style 2 raised gives 0.
             g.SetGround_Style(static_cast<GroundStyle>((static_cast<int>(g.Ground_Style()) + 3 + d) % 3));
         }},
        {"Water", [](const auto& g) { return OnOff(g.UseWater()); },
         [](auto& g, int) { g.SetUseWater(!g.UseWater()); }},
        {"Water height", [](const auto& g) { return std::to_string(g.Water_Height()); },
         [](auto& g, int d) { g.SetWater_Height(g.Water_Height() + d); }},
        {"Items", [](const auto& g) { return OnOff(g.UseItem()); },
         [](auto& g, int) { g.SetUseItem(!g.UseItem()); }},
    };
    return rows;
}

}  // namespace

int SettingsPanel::RowCount() {
    return static_cast<int>(Rows().size());
}

bool SettingsPanel::Draw(VimbleGenerator& generator, float x, float y, float* bottom) {
    bool changed = false;
    for (const Row& row : Rows()) {
        engine::gui::Label({x, y, 120, ROW_HEIGHT}, row.label);
        // Read before this row's buttons run, so a press shows in the text at the next draw.
        engine::gui::Label({x + 124, y, 84, ROW_HEIGHT}, row.value(generator));
        if (engine::gui::Button({x + 212, y + 1, 30, ROW_HEIGHT - 2}, "-")) {
            row.change(generator, -1);
            changed = true;
        }
        if (engine::gui::Button({x + 246, y + 1, 30, ROW_HEIGHT - 2}, "+")) {
            row.change(generator, +1);
            changed = true;
        }
        y += ROW_HEIGHT;
    }
    // With 11 rows from y = 212 this is 212 + 11 * 24 = 476.
    if (bottom) *bottom = y;
    return changed;
}

}  // namespace vimble::studio
