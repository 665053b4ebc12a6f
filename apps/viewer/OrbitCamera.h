#pragma once
// Turns the viewer's camera about a point: arrow keys / WASD or a drag turn it, the mouse wheel
// and Q / E move it nearer and farther.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace viewer {

class OrbitCamera final : public engine::Component {
  public:
    engine::Vector3 target{0, 0, 0};
    float distance = 10;
    float yaw = 35;        // degrees about +Y
    float pitch = 28;      // degrees above the horizon
    float turnSpeed = 90;  // degrees per second for keys

    void OnFrame();
    void OnLateFrame();
    // Places the camera for the current values.
    void Apply();
};

}  // namespace viewer
