#pragma once
// What one immediate-mode GUI call drew, as kept for the frame (tests read these).

#include <string>

#include "engine/gui/Rect.h"

namespace engine::gui {

struct GuiItem {
    enum class Kind { Label, Button, Box };
    Kind kind = Kind::Label;
    Rect rect;  // on screen, after the GUI matrix
    std::string text;
    float fontSize = 0;    // on screen, after the GUI matrix
    bool clicked = false;  // buttons: this call returned true
};

}  // namespace engine::gui
