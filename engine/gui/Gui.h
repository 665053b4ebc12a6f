#pragma once
// The immediate-mode GUI, for components' OnGui():
//
//   void OnGui() {
//       const Matrix4x4 saved = gui::GetMatrix();
//       gui::SetMatrix(saved * gui::ScaleMatrix(GUIScale));
//       gui::Label({12, 12, 120, 22}, "Iteration");
//       if (gui::Button({12, 40, 128, 64}, "Play")) Play();
//       gui::SetMatrix(saved);
//   }
//
// Rectangles are (x, y, width, height) in GUI units from the top-left corner of the screen; the GUI
// matrix maps them onto the screen (scale and translation; rotation is not supported) and scales the
// text with them. The matrix is the identity at the start of every frame.
//
// A button returns true in the frame in which a pointer that went down on it comes up on it again.
// Outside the GUI pass of a frame, calls still work (and are recorded) but nothing is drawn.

#include <string_view>

#include "engine/core/Math.h"
#include "engine/gui/Rect.h"

namespace engine::gui {

// Text height of labels and buttons in GUI units.
inline constexpr float kFontSize = 15.0f;

void Label(const Rect& rect, std::string_view text);
bool Button(const Rect& rect, std::string_view text);
// A framed, filled panel with optional text at its top.
void Box(const Rect& rect, std::string_view text = {});

Matrix4x4 GetMatrix();
void SetMatrix(const Matrix4x4& matrix);
// A uniform scale about the top-left corner of the screen.
Matrix4x4 ScaleMatrix(float scale);

}  // namespace engine::gui
