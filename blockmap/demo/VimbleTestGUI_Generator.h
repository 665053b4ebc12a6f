#pragma once
// Shows the generator's main settings as rows of a label and a bar of twelve squares (a black square
// per unit of the value, clamped to 0 … 12), scaled by GUIScale from the screen's top-left corner.
// It only displays, and also draws while a scene is being edited.

#include <string>

#include "blockmap/core/VimbleGenerator.h"
#include "engine/core/Component.h"

namespace VimbleMapEditor::Test {

class VimbleTestGUI_Generator : public engine::Component {
  public:
    static constexpr int BAR_LENGTH = 12;

    engine::Ref<Core::VimbleGenerator> Generator;
    float GUIScale = 3;
    bool ShowIteration = true;
    bool ShowIterationRadius = true;
    bool ShowGroundHeightMin = false;
    bool ShowGroundHeightMax = false;
    bool ShowWaterHeight = false;

    // What the editor does when the component is reset: take the generator on the same object.
    void Reset();
    void OnGui();

    // Twelve squares, the first `value` (clamped to 0 … 12) black, the rest white.
    static std::string Bar(int value);

    static void Reflect(engine::TypeBuilder& b);
};

}  // namespace VimbleMapEditor::Test
