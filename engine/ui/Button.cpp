/*
 * Draws a button and turns pointer events into bound calls. PointerDown sets pressed_ and
 * PointerUp acts only if it is still set, so a press refused while not interactable runs nothing
 * when it ends. Click is reached from PointerUp or called directly.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/gui/DrawSurface.h"

namespace engine::ui {

void Button::Reflect(TypeBuilder& b) {
    Widget::Reflect(b);
    b.Field("interactable", &Button::interactable)
        .Field("color", &Button::color)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("texture", &Button::texture)
        .Field("rounding", &Button::rounding)
        .Within(0, kMaxRounding)
        .Field("onPointerDown", &Button::onPointerDown)
        .Field("onPointerUp", &Button::onPointerUp)
        .Field("onClick", &Button::onClick);
}

void Button::Click() {
    if (interactable) InvokeAll(onClick);
}

void Button::Draw(const Placement& p) {
    gui::DrawSurface& s = gui::DrawSurface::Current();
    if (!s.active()) return;
    const Color& look = !interactable ? disabledColor : pressed_ ? pressedColor : color;
    // A picture ignores rounding. For a plain colour, 24 canvas units at 0.5 pixels per unit give
    // a 12 pixel radius.
    if (texture)
        s.Image(p.rect, *texture.texture, look);
    else
        s.FillRect(p.rect, look, rounding * std::min(p.unit.x, p.unit.y));
}

void Button::PointerDown(const PointerData&, const Placement&) {
    if (!interactable) return;
    pressed_ = true;
    InvokeAll(onPointerDown);
}

void Button::PointerUp(const PointerData&, const Placement&, bool inside) {
    if (!pressed_) return;
    // Cleared first, so the calls see pressed() as false. Click tests interactable afterwards, so
    // a call here that switches it off stops the click.
    pressed_ = false;
    InvokeAll(onPointerUp);
    if (inside) Click();
}

}  // namespace engine::ui
