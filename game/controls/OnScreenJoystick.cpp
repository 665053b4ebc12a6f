/*
 * Turns one finger or the movement keys into the stick's axes and draws the stick. Each frame the
 * finger is handled first, and the keys are read when no drag is on. A drag lasts from a press in
 * the lower part of the screen until that same finger lifts, with the tilt measured from where it
 * landed. Drawing reads the axes back, so it also shows a tilt set by other code.
 */
#include "game/controls/OnScreenJoystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/gui/DrawSurface.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/UiSystem.h"

namespace firebrigade {

void OnScreenJoystick::Reflect(engine::TypeBuilder& b) {
    Joystick::Reflect(b);
    b.Field("radius", &OnScreenJoystick::radius)
        .Field("touchArea", &OnScreenJoystick::touchArea)
        .Field("roundLimit", &OnScreenJoystick::roundLimit)
        .Field("restPosition", &OnScreenJoystick::restPosition)
        .Field("baseColor", &OnScreenJoystick::baseColor)
        .Field("knobColor", &OnScreenJoystick::knobColor);
}

void OnScreenJoystick::OnFrame() {
    FollowPointer();
    if (!dragging()) ReadAxes();
}

void OnScreenJoystick::FollowPointer() {
    using engine::PointerPhase;
    if (!pointerId_) {
        // Pointer y counts up from the bottom: with touchArea 0.5 on a screen 1920 high, presses
        // below 960 can start a drag.
        const float top = static_cast<float>(engine::Screen::height()) * touchArea;
        // A press that a screen widget took (a button over the stick's area) is not a drag.
        for (const engine::Pointer& p : engine::Input::pointers())
            if (p.phase == PointerPhase::Began && p.position.y < top &&
                !engine::ui::UiSystem::PointerClaimed(scene(), p.id)) {
                // Holding on to the id keeps a second finger from taking over the stick.
                pointerId_ = p.id;
                origin_ = p.position;
                keysSteer_ = false;
                break;
            }
        if (!pointerId_) return;
    }
    const auto& pointers = engine::Input::pointers();
    const auto it = std::find_if(pointers.begin(), pointers.end(),
                                 [this](const engine::Pointer& p) { return p.id == *pointerId_; });
    // A finger missing from the list counts as lifted, otherwise the stick would stay tilted.
    if (it == pointers.end() || it->phase == PointerPhase::Ended || it->phase == PointerPhase::Canceled) {
        Reset();
        return;
    }
    // Keeps a radius of zero from dividing by zero. At radius 100 a drag of 50 to the right gives
    // a tilt of (0.5, 0).
    const float r = std::max(radius, 1.0f);
    const engine::Vector2 tilt = Limit((it->position - origin_) / r);
    SetAxes(tilt.x, tilt.y);
}

void OnScreenJoystick::ReadAxes() {
    const engine::Vector2 keys(engine::Input::Axis("Horizontal"), engine::Input::Axis("Vertical"));
    if (keys.x != 0 || keys.y != 0) {
        const engine::Vector2 tilt = Limit(keys);
        SetAxes(tilt.x, tilt.y);
        keysSteer_ = true;
    } else if (keysSteer_) {
        // Centres the stick once, when the keys are let go. Doing so whenever the keys are idle
        // would wipe out the axes the autopilot sets.
        Reset();
    }
}

engine::Vector2 OnScreenJoystick::Limit(engine::Vector2 tilt) const {
    // The square limit lets a diagonal reach (1, 1); the round one shortens it to about (0.71,
    // 0.71) and keeps its direction.
    if (!roundLimit) return {std::clamp(tilt.x, -1.0f, 1.0f), std::clamp(tilt.y, -1.0f, 1.0f)};
    const float length = std::sqrt(tilt.x * tilt.x + tilt.y * tilt.y);
    return length > 1 ? tilt / length : tilt;
}

// Ends the drag too: a finger still down is ignored until it lifts and presses again, because a
// drag starts on Began alone.
void OnScreenJoystick::Reset() {
    Joystick::Reset();
    pointerId_.reset();
    keysSteer_ = false;
}

// While disabled the stick would not see the finger lift, so the drag is dropped here.
void OnScreenJoystick::OnDisabled() {
    Reset();
}

engine::Vector2 OnScreenJoystick::BaseCentre() const {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    engine::Vector2 fromBottom = origin_;
    if (!dragging()) {
        // The idle stick stays whole on screen however far it is tilted (the autopilot and the keys
        // tilt it at rest): its knob reaches a radius past the centre and is 0.4 of one wide.
        const float reach = radius * (1 + kKnobShare);
        // At radius 100 the reach is 140, so a rest position at 108 moves to 140. A screen no
        // larger than twice the reach has no valid range to clamp to, and the stick is centred.
        const auto inside = [reach](float v, float size) {
            return size > 2 * reach ? std::clamp(v, reach, size - reach) : size / 2;
        };
        fromBottom = {inside(restPosition.x * w, w), inside(restPosition.y * h, h)};
    }
    // Flips y for drawing: 300 from the bottom of a 1920 screen is 1620 from the top.
    return {fromBottom.x, h - fromBottom.y};
}

engine::Vector2 OnScreenJoystick::KnobCentre() const {
    // Screen y grows downwards for drawing, so an upward tilt moves the knob up the screen.
    return BaseCentre() + engine::Vector2(Horizontal(), -Vertical()) * radius;
}

void OnScreenJoystick::OnGui() {
    engine::gui::DrawSurface& surface = engine::gui::DrawSurface::Current();
    if (!surface.active()) return;
    // The base goes first so that the knob lies over it.
    surface.FillCircle(BaseCentre(), radius, baseColor);
    surface.FillCircle(KnobCentre(), radius * kKnobShare, knobColor);
}

}  // namespace firebrigade
