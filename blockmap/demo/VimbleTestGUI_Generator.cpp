/*
 * Draws the chosen settings of a generator as text rows, top to bottom. Each OnGui call scales the
 * GUI matrix, draws a label and a bar for each setting switched on, and puts the matrix back, so
 * that whatever is drawn next is not scaled too. Without a generator it returns before touching
 * the matrix.
 */
#include "blockmap/demo/VimbleTestGUI_Generator.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/gui/Gui.h"

namespace VimbleMapEditor::Test {

namespace {
constexpr const char* BLACK_SQUARE = "\u25A0";
constexpr const char* WHITE_SQUARE = "\u25A1";
}  // namespace

void VimbleTestGUI_Generator::Reflect(engine::TypeBuilder& b) {
    b.Field("Generator", &VimbleTestGUI_Generator::Generator)
        .Field("GUIScale", &VimbleTestGUI_Generator::GUIScale)
        .Field("ShowIteration", &VimbleTestGUI_Generator::ShowIteration)
        .Field("ShowIterationRadius", &VimbleTestGUI_Generator::ShowIterationRadius)
        .Field("ShowGroundHeightMin", &VimbleTestGUI_Generator::ShowGroundHeightMin)
        .Field("ShowGroundHeightMax", &VimbleTestGUI_Generator::ShowGroundHeightMax)
        .Field("ShowWaterHeight", &VimbleTestGUI_Generator::ShowWaterHeight);
}

void VimbleTestGUI_Generator::Reset() {
    Generator = Find<Core::VimbleGenerator>();
}

std::string VimbleTestGUI_Generator::Bar(int value) {
    // Clamping keeps the bar's length constant: 5 gives five black and seven white squares, 15
    // gives twelve black, -3 gives twelve white.
    value = std::clamp(value, 0, BAR_LENGTH);
    std::string bar;
    for (int i = 0; i < BAR_LENGTH; ++i)
        bar += i < value ? BLACK_SQUARE : WHITE_SQUARE;
    return bar;
}

void VimbleTestGUI_Generator::OnGui() {
    const Core::VimbleGenerator* generator = Generator.Get();
    if (!generator) return;
    const engine::Matrix4x4 saved = engine::gui::GetMatrix();
    engine::gui::SetMatrix(saved * engine::gui::ScaleMatrix(GUIScale));
    float y = 12;
    auto row = [&y](const char* label, int value) {
        engine::gui::Label({12, y, 120, 22}, label);
        engine::gui::Label({132, y, 120, 22}, Bar(value));
        // The step down belongs to drawing a row, so a setting that is switched off leaves no gap.
        y += 22;
    };
    if (ShowIteration) row("Iteration", generator->Ground_Iteration());
    // The cast drops a fraction: a radius of 3.9 would show three squares.
    if (ShowIterationRadius) row("Iteration Radius", static_cast<int>(generator->Ground_IterationRadius()));
    if (ShowGroundHeightMin) row("Ground Height Min", generator->Ground_MinHeight());
    if (ShowGroundHeightMax) row("Ground Height Max", generator->Ground_MaxHeight());
    if (ShowWaterHeight) row("Water Height", generator->Water_Height());
    engine::gui::SetMatrix(saved);
}

}  // namespace VimbleMapEditor::Test
