/*
 * Holds the view as yaw, pitch and distance about a target: OnFrame only changes these numbers
 * from the input, and OnLateFrame has Apply turn them into a position.
 */
#include "OrbitCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace viewer {

using engine::Input;
using engine::InputKey;

void OrbitCamera::OnFrame() {
    // Real time, so that the view still turns while a scene has its time scale at zero.
    const float dt = engine::Time::unscaledFrameSeconds();
    yaw -= Input::Axis("Horizontal") * turnSpeed * dt;
    pitch += Input::Axis("Vertical") * turnSpeed * dt;
    for (const engine::Pointer& p : Input::pointers()) {
        yaw += p.delta.x * 0.3f;
        pitch -= p.delta.y * 0.3f;
        // Only the first pointer turns the view, so a second finger does not add to it.
        break;
    }
    float zoom = -Input::MouseWheel().y * 0.1f;
    if (Input::KeyHeld(InputKey::Q)) zoom -= dt;
    if (Input::KeyHeld(InputKey::E)) zoom += dt;
    // Zoom multiplies: a wheel step of 1 takes 10 to about 9.05, and a step back restores it. The
    // floor keeps the camera off the target.
    distance = std::max(0.1f, distance * std::exp(zoom));
    // Straight up or down, LookAt would have no clear upward direction.
    pitch = std::clamp(pitch, -89.0f, 89.0f);
}

void OrbitCamera::OnLateFrame() {
    Apply();
}

void OrbitCamera::Apply() {
    const float y = yaw * engine::math::kDeg2Rad, p = pitch * engine::math::kDeg2Rad;
    const engine::Vector3 back(std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y));
    auto& t = transform();
    t.SetPosition(target + back * distance);
    t.LookAt(target);
}

}  // namespace viewer
