#pragma once
// The studio's view: a camera turning about a point. A right-button drag turns it, a middle-button
// drag (or a right-button drag with Shift held) moves the point across the view, the wheel and
// Q / E bring it nearer or farther, the arrow keys turn it. The left button and the letters other
// than Q and E are left to the tools.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace vimble::studio {

class StudioCamera final : public engine::Component {
  public:
    engine::Vector3 target{0, 0, 0};
    float distance = 40;
    float yaw = 35;    // degrees about +Y
    float pitch = 35;  // degrees above the horizon
    float turnSpeed = 90;
    // Asked with the pointer's screen position: true when the wheel is something else's there (a list
    // that scrolls), so the view does not zoom.
    std::function<bool(const engine::Vector2&)> wheelTaken;

    // Looks at a sphere of `radius` about `center` so that it fills the view's height.
    void Frame(const engine::Vector3& center, float radius);
    void OnFrame();
    void OnLateFrame() { Apply(); }
    void Apply();

  private:
    engine::Vector2 lastMouse_{0, 0};
    bool dragging_ = false;
};

}  // namespace vimble::studio
