/*
 * Each widget call maps its rectangle through the matrix kept by GuiFrame, adds a record of itself
 * to the frame, and then draws through DrawSurface. The surface ignores drawing while no draw list
 * is attached, so records and button results do not depend on a window. Buttons also have the
 * frame run their pointer logic, under an id made from their place and text.
 */
#include "engine/gui/Gui.h"

#include <string>

#include "engine/gui/DrawSurface.h"
#include "engine/gui/GuiFrame.h"
#include "engine/input/Input.h"

namespace engine::gui {
namespace {

const Color kText{1, 1, 1, 1};
const Color kButton{0.16f, 0.29f, 0.48f, 0.92f};
const Color kButtonHover{0.26f, 0.42f, 0.66f, 0.95f};
const Color kButtonHeld{0.08f, 0.17f, 0.32f, 0.95f};
const Color kFrame{0.9f, 0.93f, 1.0f, 0.7f};
const Color kBox{0.05f, 0.06f, 0.09f, 0.7f};

// Text follows the matrix's vertical scale: at a scale of 2, 15 units become 30 pixels.
float ScaledFont() {
    return kFontSize * GuiFrame::Current().ScaleOfMatrix();
}

}  // namespace

void Label(const Rect& rect, std::string_view text) {
    GuiFrame& frame = GuiFrame::Current();
    const Rect screen = frame.ToScreen(rect);
    const float size = ScaledFont();
    frame.Record({GuiItem::Kind::Label, screen, std::string(text), size, false});
    DrawSurface::Current().TextInRect(screen, text, size, kText, TextAlign::Start, TextAlign::Center);
}

bool Button(const Rect& rect, std::string_view text) {
    GuiFrame& frame = GuiFrame::Current();
    const Rect screen = frame.ToScreen(rect);
    const float size = ScaledFont();
    // The id comes from the mapped rectangle, so a button that moves or changes its text while
    // pressed counts as another button and loses the press.
    const uint64_t id = frame.NextId(screen, text);
    const bool clicked = frame.ButtonBehaviour(id, screen);
    frame.Record({GuiItem::Kind::Button, screen, std::string(text), size, clicked});

    DrawSurface& s = DrawSurface::Current();
    const bool hover = screen.Contains(frame.ToGuiPoint(Input::MousePosition()));
    const float rounding = 4.0f * frame.ScaleOfMatrix();
    // Held wins over hover, also when the pointer has slid off the button.
    s.FillRect(screen, frame.IsHeld(id) ? kButtonHeld : hover ? kButtonHover : kButton, rounding);
    s.StrokeRect(screen, kFrame, 1.0f, rounding);
    s.TextInRect(screen, text, size, kText, TextAlign::Center, TextAlign::Center);
    return clicked;
}

void Box(const Rect& rect, std::string_view text) {
    GuiFrame& frame = GuiFrame::Current();
    const Rect screen = frame.ToScreen(rect);
    const float size = ScaledFont();
    frame.Record({GuiItem::Kind::Box, screen, std::string(text), size, false});
    DrawSurface& s = DrawSurface::Current();
    s.FillRect(screen, kBox, 3.0f);
    s.StrokeRect(screen, kFrame, 1.0f, 3.0f);
    // Only a strip at the top takes the title: for 15-pixel text it is 21 pixels high.
    const Rect title{screen.x, screen.y, screen.width, size * 1.4f};
    s.TextInRect(title, text, size, kText, TextAlign::Center, TextAlign::Center);
}

Matrix4x4 GetMatrix() {
    return GuiFrame::Current().matrix();
}

void SetMatrix(const Matrix4x4& matrix) {
    GuiFrame::Current().SetMatrix(matrix);
}

Matrix4x4 ScaleMatrix(float scale) {
    Matrix4x4 m(1.0f);
    m[0][0] = m[1][1] = m[2][2] = scale;
    return m;
}

}  // namespace engine::gui
