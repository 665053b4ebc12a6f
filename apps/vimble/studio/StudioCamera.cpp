/*
 * Orbits a camera about a target point. Input changes only the target, distance, yaw and pitch,
 * and Apply turns these into a position and a view direction. Per-frame input leaves the transform
 * to the late update, while framing a sphere applies at once.
 */
#include "StudioCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace vimble::studio {

using engine::Input;
using engine::InputKey;

void StudioCamera::Frame(const engine::Vector3& center, float radius) {
    target = center;
    float fov = 60;
    if (const auto* camera = Find<engine::render::Camera>()) fov = camera->fieldOfView;
    // A sphere just fits the view's height at radius / sin(fov / 2), and 1.1 adds a margin: radius
    // 10 at 60 degrees gives 10 / 0.5 * 1.1 = 22. The 0.5 floor keeps a zero radius from putting
    // the camera on its target.
    distance = std::max(radius, 0.5f) / std::sin(fov * 0.5f * engine::math::kDeg2Rad) * 1.1f;
    Apply();
}

void StudioCamera::OnFrame() {
    const float dt = engine::Time::unscaledFrameSeconds();
    // Arrow keys only: letters are the tools' shortcuts.
    auto axis = [](InputKey plus, InputKey minus) {
        return (Input::KeyHeld(plus) ? 1.0f : 0.0f) - (Input::KeyHeld(minus) ? 1.0f : 0.0f);
    };
    yaw -= axis(InputKey::RightArrow, InputKey::LeftArrow) * turnSpeed * dt;
    pitch += axis(InputKey::UpArrow, InputKey::DownArrow) * turnSpeed * dt;

    const engine::Vector2 mouse = Input::MousePosition();
    const bool turnButton = Input::MouseHeld(1), panButton = Input::MouseHeld(2);
    // The frame of the press only starts the drag, so pointer movement before it has no effect.
    if ((turnButton || panButton) && dragging_) {
        const engine::Vector2 d = mouse - lastMouse_;
        const bool pan =
            panButton || Input::KeyHeld(InputKey::LeftShift) || Input::KeyHeld(InputKey::RightShift);
        if (pan) {
            // The point moves with the pointer: one screen height spans the view's height at the point.
            const float fov =
                Find<engine::render::Camera>() ? Find<engine::render::Camera>()->fieldOfView : 60;
            const float perPixel = 2 * distance * std::tan(fov * 0.5f * engine::math::kDeg2Rad) /
                                   static_cast<float>(std::max(engine::render::Camera::ScreenHeight(), 1));
            target -= (transform().right() * d.x + transform().up() * d.y) * perPixel;
        } else {
            yaw += d.x * 0.3f;
            pitch -= d.y * 0.3f;
        }
    }
    dragging_ = turnButton || panButton;
    lastMouse_ = mouse;

    float zoom = wheelTaken && wheelTaken(mouse) ? 0.0f : -Input::MouseWheel().y * 0.1f;
    if (Input::KeyHeld(InputKey::Q)) zoom -= dt;
    if (Input::KeyHeld(InputKey::E)) zoom += dt;  // nearer, farther
    // Zoom is an exponent, so equal steps scale the distance equally: a wheel value of 1 takes 40
    // to about 36.2, and -1 takes it back.
    distance = std::clamp(distance * std::exp(zoom), 0.5f, 5000.0f);
    // At 90 degrees the camera would sit straight above the target and yaw would no longer move
    // it.
    pitch = std::clamp(pitch, -89.0f, 89.0f);
}

void StudioCamera::Apply() {
    const float y = yaw * engine::math::kDeg2Rad, p = pitch * engine::math::kDeg2Rad;
    const engine::Vector3 back(std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y));
    transform().SetPosition(target + back * distance);
    transform().LookAt(target);
}

}  // namespace vimble::studio
