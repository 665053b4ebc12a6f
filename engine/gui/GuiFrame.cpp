/*
 * Holds what the widgets share during a frame and the presses that outlast it. Begin resets the
 * matrix, the items and the ids seen, but not `held_`, because a button may go down in one frame
 * and come up in a later one. In between, NextId names a button and ButtonBehaviour runs the
 * frame's pointer events against it. End then drops the presses whose ids were not seen.
 */
#include "engine/gui/GuiFrame.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/input/Input.h"

namespace engine::gui {

GuiFrame& GuiFrame::Current() {
    static GuiFrame frame;
    return frame;
}

void GuiFrame::Begin(int screenHeight) {
    screenHeight_ = screenHeight;
    matrix_ = Matrix4x4(1.0f);
    items_.clear();
    seen_.clear();
    inFrame_ = true;
}

void GuiFrame::End() {
    // A button that was not drawn this frame cannot be released on: forget its press.
    std::erase_if(held_, [this](const auto& entry) { return seen_.count(entry.first) == 0; });
    inFrame_ = false;
}

// Maps two opposite corners and sorts them, so a negative scale still gives a positive width and
// height.
Rect GuiFrame::ToScreen(const Rect& r) const {
    const Vector4 a = matrix_ * Vector4(r.x, r.y, 0, 1);
    const Vector4 b = matrix_ * Vector4(r.xMax(), r.yMax(), 0, 1);
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

float GuiFrame::ScaleOfMatrix() const {
    return std::fabs(matrix_[1][1]);
}

Vector2 GuiFrame::ToGuiPoint(Vector2 p) const {
    // On a screen 600 pixels high, y = 0 becomes 599 and y = 599 becomes 0.
    return {p.x, static_cast<float>(screenHeight_ - 1) - p.y};
}

uint64_t GuiFrame::NextId(const Rect& r, std::string_view text) {
    uint64_t h = std::hash<std::string_view>{}(text);
    // Rounding to sixteenths of a pixel keeps the id through tiny float differences: 10.01 and
    // 10.02 both become 160.
    for (float v : {r.x, r.y, r.width, r.height})
        h = h * 1099511628211ull ^ std::hash<float>{}(std::round(v * 16.0f));
    // Equal buttons are told apart by call order, so that order must stay the same between frames.
    while (!seen_.insert(h).second)
        h = h * 1099511628211ull + 1;
    return h;
}

bool GuiFrame::ButtonBehaviour(uint64_t id, const Rect& screenRect) {
    bool clicked = false;
    for (const PointerEvent& e : Input::pointerEvents()) {
        const bool inside = screenRect.Contains(ToGuiPoint(e.position));
        switch (e.type) {
            case PointerEvent::Type::Down:
                // The first pointer to press keeps the button; a second finger changes nothing.
                if (inside && !held_.count(id)) held_[id] = e.pointerId;
                break;
            case PointerEvent::Type::Up: {
                auto it = held_.find(id);
                if (it != held_.end() && it->second == e.pointerId) {
                    held_.erase(it);
                    // A release outside ends the press without a click.
                    clicked = clicked || inside;
                }
                break;
            }
            case PointerEvent::Type::Cancel: {
                auto it = held_.find(id);
                if (it != held_.end() && it->second == e.pointerId) held_.erase(it);
                break;
            }
            case PointerEvent::Type::Move:
                break;
        }
    }
    return clicked;
}

}  // namespace engine::gui
