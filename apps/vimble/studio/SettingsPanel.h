#pragma once
// The generator's settings as rows of a label, the value and buttons that lower and raise it (or
// switch it), drawn with the immediate-mode GUI from a top-left corner. Values go through the
// generator's properties, which clamp them.

#include "engine/gui/Rect.h"

namespace VimbleMapEditor::Core {
class VimbleGenerator;
}

namespace vimble::studio {

class SettingsPanel {
  public:
    static constexpr float ROW_HEIGHT = 24;
    static constexpr float WIDTH = 276;

    // Draws the rows at (x, y); returns true when a value changed. `bottom` receives the y under
    // the last row.
    static bool Draw(VimbleMapEditor::Core::VimbleGenerator& generator, float x, float y,
                     float* bottom = nullptr);
    static int RowCount();
};

}  // namespace vimble::studio
