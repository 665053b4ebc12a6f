#pragma once
// The camera control of `vimble view`: it looks at a target point from a distance. A left drag or the
// arrow keys / WASD turn it about the target, a right or middle drag (or a shift + left drag) moves the
// target across the view, the wheel and Q / E zoom, R frames the whole map again.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class MapViewCamera final : public engine::Component {
  public:
    engine::Vector3 target{0, 0, 0};
    float distance = 10;
    float yaw = 45;        // degrees about +Y
    float pitch = 35;      // degrees below the horizon
    float turnSpeed = 90;  // degrees per second for keys
    // Puts target, distance, yaw and pitch back to the whole map's view.
    std::function<void(MapViewCamera&)> reset;

    void OnFrame();
    void OnLateFrame();
    // Places the camera for the current values.
    void Apply();

  private:
    engine::Vector2 lastMouse_{0, 0};
};
