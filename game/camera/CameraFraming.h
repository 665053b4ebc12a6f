#pragma once
// The camera's framing for the way the phone is held. Beside the follow camera, it holds two sets of
// scene values, one for a screen taller than wide (portrait, what the levels are laid out for) and
// one for a screen wider than tall (landscape), and hands the follow camera the set of the screen's
// orientation: the offset it keeps from the fire engine, the camera's rotation and field of view, and
// the finish pose. While the menu shows it hands over the menu shot's offset instead, so the level is
// seen from further back along the same line of sight before play; when the menu goes the follow
// camera's smoothing carries the camera down to the play offset.
//
// It applies a set on its first frame (and puts the camera straight on that frame's spot, so that the
// menu opens on its shot rather than sliding into it) and again whenever the orientation changes; after
// the win a change of orientation moves the camera to the other finish pose. The follow camera itself
// keeps its behaviour: it never rotates the camera and follows its offset, whatever set it came from.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace engine::render {
class Camera;
}

namespace firebrigade {

class FollowingCamera;

class CameraFraming : public engine::Component {
  public:
    enum class Orientation { Portrait, Landscape };

    engine::Ref<FollowingCamera> follow;
    engine::Ref<engine::render::Camera> lens;  // its field of view is set; none: left alone
    engine::Ref<engine::SceneObject> menu;     // the menu screen; none: the play offset throughout

    engine::Vector3 portraitOffset{0, 0, 0};
    engine::Vector3 portraitMenuOffset{0, 0, 0};
    engine::Vector3 portraitRotation{0, 0, 0};
    float portraitFieldOfView = 60;
    engine::Vector3 portraitFinishPosition{0, 0, 0};
    engine::Vector3 portraitFinishRotation{0, 0, 0};

    engine::Vector3 landscapeOffset{0, 0, 0};
    engine::Vector3 landscapeMenuOffset{0, 0, 0};
    engine::Vector3 landscapeRotation{0, 0, 0};
    float landscapeFieldOfView = 60;
    engine::Vector3 landscapeFinishPosition{0, 0, 0};
    engine::Vector3 landscapeFinishRotation{0, 0, 0};

    static void Reflect(engine::TypeBuilder& b);

    // A screen as tall as wide or taller is portrait.
    static Orientation Current();

    void OnStart() { Apply(); }
    // Before the late frames, so that the follow camera moves with this frame's values.
    void OnFrame() { Apply(); }

    // Hands the follow camera the values of the screen's orientation and whether the menu shows.
    void Apply();
    // The orientation applied last; none before the first frame.
    bool applied() const { return applied_; }
    Orientation orientation() const { return orientation_; }

  private:
    bool applied_ = false;
    Orientation orientation_ = Orientation::Portrait;
};

}  // namespace firebrigade
