/*
 * Turns each frame's input into an orbit around a target point. ReadInput gathers keys, drags and
 * wheel into an OrbitMoves, OrbitView::Move applies them to the angles, distance and target, and
 * Apply, run in the late frame, writes the resulting pose to the object's transform. ReadInput
 * keeps the pointer position and drag state from one call to the next, so a second call in a frame
 * would lose the drag.
 */
#include "engine/render/OrbitCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace engine::render {

void OrbitView::Move(const OrbitMoves& m, float fieldOfView, int screenHeight) {
    yaw -= m.keys.x * turnSpeed * m.seconds;
    pitch += m.keys.y * turnSpeed * m.seconds;
    if (m.panDrag != Vector2(0, 0)) {
        // World units per pixel at the target's distance: with distance 10 and 60 degrees the view
        // is 2 * 10 * tan(30°) = 11.55 units high, about 0.0107 per pixel on 1080 rows. The max
        // avoids dividing by a zero height.
        const float perPixel = 2 * distance * std::tan(fieldOfView * 0.5f * math::kDeg2Rad) /
                               static_cast<float>(std::max(screenHeight, 1));
        const Quaternion turn = rotation();
        target -= (turn * Vector3(1, 0, 0) * m.panDrag.x + turn * Vector3(0, 1, 0) * m.panDrag.y) * perPixel;
    }
    yaw += m.turnDrag.x * kDegreesPerPixel;
    pitch -= m.turnDrag.y * kDegreesPerPixel;
    const float zoom = -m.wheel * kZoomPerWheelStep + m.zoomKeys * m.seconds;
    // Scaling by an exponential makes equal steps feel alike at any distance and cancel exactly in
    // pairs: one wheel step takes 10 to about 9.05, one back restores it.
    distance = std::clamp(distance * std::exp(zoom), minDistance, maxDistance);
    pitch = std::clamp(pitch, -kMaxPitch, kMaxPitch);
}

void OrbitView::Frame(const Vector3& center, float radius, float fieldOfView, float margin) {
    target = center;
    // The sine, not the tangent, because the view's edge touches the sphere's side: radius 1 at 60
    // degrees with margin 1.1 gives 1 / 0.5 * 1.1 = 2.2. The distance limits apply only at the
    // next Move.
    distance = std::max(radius, 0.5f) / std::sin(fieldOfView * 0.5f * math::kDeg2Rad) * margin;
}

Quaternion OrbitView::rotation() const {
    return math::FromEuler({pitch, yaw, 0});
}

Vector3 OrbitView::position() const {
    return target - (rotation() * Vector3(0, 0, 1)) * distance;
}

void OrbitView::ApplyTo(Transform& t) const {
    const Quaternion turn = rotation();
    t.SetRotation(turn);
    t.SetPosition(target - (turn * Vector3(0, 0, 1)) * distance);
}

float OrbitCamera::FieldOfView() const {
    const Camera* camera = Find<Camera>();
    return camera ? camera->fieldOfView : 60;
}

void OrbitCamera::Apply() {
    view.ApplyTo(transform());
}

void OrbitCamera::Frame(const Vector3& center, float radius, float margin) {
    view.Frame(center, radius, FieldOfView(), margin);
    Apply();
}

OrbitMoves OrbitCamera::ReadInput() {
    OrbitMoves m;
    // Real time, so that the view still moves while a scene has its time scale at zero.
    m.seconds = Time::unscaledFrameSeconds();
    if (bindings.letterKeys) {
        m.keys = {Input::Axis("Horizontal"), Input::Axis("Vertical")};
    } else {
        const auto held = [](InputKey key) { return Input::KeyHeld(key) ? 1.0f : 0.0f; };
        m.keys = {held(InputKey::RightArrow) - held(InputKey::LeftArrow),
                  held(InputKey::UpArrow) - held(InputKey::DownArrow)};
    }

    const Vector2 mouse = Input::MousePosition();
    if (bindings.turnButton == OrbitBindings::kAnyPointer) {
        if (!Input::pointers().empty()) m.turnDrag = Input::pointers().front().delta;
    }
    bool panHeld = false;
    for (int button = 0; button < 3; ++button)
        panHeld = panHeld || (((bindings.panButtons >> button) & 1u) != 0 && Input::MouseHeld(button));
    // kAnyPointer is negative, so that mode never counts as a mouse drag here; its turn came from
    // the pointer's own delta above.
    const bool turnHeld = bindings.turnButton >= 0 && Input::MouseHeld(bindings.turnButton);
    // A drag counts from the frame after its button went down: what the pointer did before is no drag.
    if ((turnHeld || panHeld) && dragging_) {
        const bool shift = Input::KeyHeld(InputKey::LeftShift) || Input::KeyHeld(InputKey::RightShift);
        (panHeld || (bindings.shiftPans && shift) ? m.panDrag : m.turnDrag) = mouse - lastMouse_;
    }
    dragging_ = turnHeld || panHeld;
    lastMouse_ = mouse;

    if (!(wheelTaken && wheelTaken(mouse))) m.wheel = Input::MouseWheel().y;
    if (Input::KeyHeld(InputKey::Q)) m.zoomKeys -= 1;
    if (Input::KeyHeld(InputKey::E)) m.zoomKeys += 1;
    return m;
}

void OrbitCamera::OnFrame() {
    view.Move(ReadInput(), FieldOfView(), Camera::ScreenHeight());
    if (reset && Input::KeyPressed(InputKey::R)) reset(view);
}

}  // namespace engine::render
