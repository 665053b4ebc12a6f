#pragma once
// A camera that orbits a point: the view control of the tools (the scene viewer, `vimble view`, the
// studio). OrbitView is the view in plain values with the moves one frame makes; the OrbitCamera
// component reads those moves from engine::Input through its bindings and places its object.
//
// The angles are the camera's own Euler angles, as Transform's: yaw in degrees about +Y (0 looks along
// +Z), pitch in degrees the view looks down at the target (positive: from above), no roll.
//
//   auto* orbit = cameraObject->AddComponent<engine::render::OrbitCamera>();
//   orbit->bindings.turnButton = 1;          // a right drag turns
//   orbit->Frame(center, radius);            // the whole sphere in view
//   orbit->Apply();

#include <functional>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace engine::render {

// One frame's moves of an orbiting view.
struct OrbitMoves {
    Vector2 keys{0, 0};      // turning keys held: x +1 right / -1 left, y +1 up / -1 down
    Vector2 turnDrag{0, 0};  // pixels a turning drag moved (screen y up)
    Vector2 panDrag{0, 0};   // pixels a panning drag moved
    float wheel = 0;         // wheel steps, away from the user positive: nearer
    float zoomKeys = 0;      // +1 farther, -1 nearer
    float seconds = 0;       // the frame's real time
};

struct OrbitView {
    static constexpr float kDegreesPerPixel = 0.3f;   // a drag's turn
    static constexpr float kZoomPerWheelStep = 0.1f;  // e^0.1 nearer per step
    static constexpr float kMaxPitch = 89;

    Vector3 target{0, 0, 0};
    float distance = 10;
    float yaw = 0;
    float pitch = 30;
    float minDistance = 0.1f;
    float maxDistance = std::numeric_limits<float>::max();
    float turnSpeed = 90;  // degrees per second for the keys

    // Applies one frame's moves: keys and the turning drag turn, the panning drag moves the target
    // across the view so that the point under the pointer follows it (a view `fieldOfView` degrees
    // high on a screen `screenHeight` pixels high), the wheel and the zoom keys change the distance
    // within its limits, and the pitch stays within ±kMaxPitch.
    void Move(const OrbitMoves& moves, float fieldOfView, int screenHeight);
    // Looks at a sphere so that it fills the view's height, with `margin` to spare.
    void Frame(const Vector3& center, float radius, float fieldOfView, float margin);

    Quaternion rotation() const;
    Vector3 position() const;
    void ApplyTo(Transform& transform) const;
};

// Which input moves an OrbitCamera.
struct OrbitBindings {
    static constexpr int kAnyPointer = -1;
    // The arrows, WASD and a gamepad's stick (Input's axes) turn the view; false: the arrow keys only,
    // leaving the letters to the program's tools (Q and E zoom either way).
    bool letterKeys = true;
    // The mouse button whose drag turns the view, or kAnyPointer: the first pointer (a finger, or the
    // primary button held).
    int turnButton = kAnyPointer;
    // The mouse buttons whose drag pans the view, one bit each (1 << button).
    unsigned panButtons = 0;
    // Shift held with the turning button pans instead of turning.
    bool shiftPans = false;
};

class OrbitCamera final : public Component {
  public:
    OrbitView view;
    OrbitBindings bindings;
    // Called when R is pressed: puts the view back to its start (no reset when empty).
    std::function<void(OrbitView&)> reset;
    // Asked with the pointer's screen position: true when the wheel is something else's there (a list
    // that scrolls), so the view does not zoom.
    std::function<bool(const Vector2&)> wheelTaken;

    void OnFrame();
    void OnLateFrame() { Apply(); }
    // Places the object for the view.
    void Apply();
    // Looks at a sphere so that it fills the height of this object's camera.
    void Frame(const Vector3& center, float radius, float margin = 1.1f);
    // The moves the input makes this frame, by the bindings.
    OrbitMoves ReadInput();

  private:
    float FieldOfView() const;

    Vector2 lastMouse_{0, 0};
    bool dragging_ = false;
};

}  // namespace engine::render
