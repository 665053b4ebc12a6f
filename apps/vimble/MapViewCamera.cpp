/*
 * Orbits a target point: OnFrame turns mouse and key input into target, yaw, pitch and distance,
 * and OnLateFrame has Apply compute the transform from them. Code that sets these values itself
 * must call Apply to see them before the next late frame.
 */
#include "MapViewCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

using engine::Input;
using engine::InputKey;

void MapViewCamera::OnFrame() {
    // Real time, so that the view still moves while a scene has its time scale at zero.
    const float dt = engine::Time::unscaledFrameSeconds();
    const engine::Vector2 mouse = Input::MousePosition();
    const engine::Vector2 delta = mouse - lastMouse_;
    // Stored in every frame, button held or not, so a new drag does not start with a jump.
    lastMouse_ = mouse;

    yaw -= Input::Axis("Horizontal") * turnSpeed * dt;
    pitch += Input::Axis("Vertical") * turnSpeed * dt;
    const bool shift = Input::KeyHeld(InputKey::LeftShift) || Input::KeyHeld(InputKey::RightShift);
    const bool panning = Input::MouseHeld(1) || Input::MouseHeld(2) || (shift && Input::MouseHeld(0));
    if (panning) {
        // Screen y grows upwards: dragging up moves the map up, so the target goes down.
        const float perPixel = distance * 0.0015f;
        const engine::Vector3 right = transform().right(), up = transform().up();
        // The axes are those of the last Apply, so the target moves along the picture on screen.
        // At distance 10, 100 pixels move it 1.5 units.
        target -= (right * delta.x + up * delta.y) * perPixel;
    } else if (Input::MouseHeld(0)) {
        yaw += delta.x * 0.3f;
        pitch -= delta.y * 0.3f;
    }
    float zoom = -Input::MouseWheel().y * 0.1f;
    if (Input::KeyHeld(InputKey::Q)) zoom -= dt;
    if (Input::KeyHeld(InputKey::E)) zoom += dt;
    // Zoom multiplies: a wheel step of 1 takes 10 to about 9.05, and the opposite step restores
    // it.
    distance = std::clamp(distance * std::exp(zoom), 0.5f, 100000.0f);
    pitch = std::clamp(pitch, -89.0f, 89.0f);
    if (Input::KeyPressed(InputKey::R) && reset) reset(*this);
}

void MapViewCamera::OnLateFrame() {
    Apply();
}

void MapViewCamera::Apply() {
    const engine::Quaternion turn = engine::math::FromEuler({pitch, yaw, 0});
    engine::Transform& t = transform();
    t.SetRotation(turn);
    t.SetPosition(target - (turn * engine::Vector3(0, 0, 1)) * distance);
}
