/*
 * Turns a pointer position into a value of the range and draws that value as a bar. Press, move
 * and release go through Follow, which maps the pointer to a value, and SetValue, which clamps it
 * and raises OnValueChanged; `dragging_` ties the three events into one drag.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/gui/DrawSurface.h"

namespace engine::ui {

void Slider::Reflect(TypeBuilder& b) {
    Widget::Reflect(b);
    b.Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value)
        .Field("interactable", &Slider::interactable)
        .Field("backgroundColor", &Slider::backgroundColor)
        .Field("fillColor", &Slider::fillColor)
        .Field("handleColor", &Slider::handleColor);
}

void Slider::SetValue(float v) {
    // Sorted because std::clamp needs lo <= hi, and a range may run backwards (minValue 10,
    // maxValue 0).
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (v == value) return;
    value = v;
    OnValueChanged();
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    // Holds for a backwards range too: from 10 to 0, the value 8 gives (8 - 10) / (0 - 10) = 0.2.
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::Draw(const Placement& p) {
    gui::DrawSurface& s = gui::DrawSurface::Current();
    if (!s.active()) return;
    const gui::Rect& r = p.rect;
    const float bar = interactable ? r.height * 0.4f : r.height;
    // Centres the thinner bar: a height of 20 gives a bar of 8, set 6 below the top.
    const gui::Rect track{r.x, r.y + (r.height - bar) * 0.5f, r.width, bar};
    const float round = bar * 0.5f;
    s.FillRect(track, backgroundColor, round);
    const float filled = track.width * NormalizedValue();
    if (filled > 0) s.FillRect({track.x, track.y, filled, track.height}, fillColor, round);
    if (interactable) s.FillCircle({track.x + filled, r.y + r.height * 0.5f}, r.height * 0.5f, handleColor);
}

void Slider::Follow(const PointerData& d, const Placement& p) {
    if (p.rect.width <= 0) return;
    // With the rectangle at x 100 and 200 wide, a pointer at 150 gives 0.25, so 2.5 in a range of
    // 0 to 10.
    const float t = std::clamp((d.position.x - p.rect.x) / p.rect.width, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::PointerDown(const PointerData& d, const Placement& p) {
    if (!interactable) return;
    dragging_ = true;
    Follow(d, p);
}

void Slider::PointerMove(const PointerData& d, const Placement& p) {
    if (dragging_) Follow(d, p);
}

void Slider::PointerUp(const PointerData& d, const Placement& p, bool) {
    if (!dragging_) return;
    // The last position is taken before the flag drops, so OnValueChanged still sees dragging()
    // true and OnReleased sees it false.
    Follow(d, p);
    dragging_ = false;
    OnReleased();
}

}  // namespace engine::ui
