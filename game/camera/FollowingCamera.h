#pragma once
// The follow camera: keeps a fixed offset from the fire engine with a per-frame smoothing that is not
// scaled by the frame time, and on the level's win jumps for good to the finish shot, in which the
// finish model shows one crew figure per fireman of the saved crew.

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace firebrigade {

class Level;

class FollowingCamera : public engine::Component {
  public:
    engine::Ref<Level> lvl;
    engine::Ref<engine::Animator> fireEngineAnimator;
    engine::Ref<engine::Transform> target;
    engine::Vector3 offset{0, 0, 0};
    engine::Vector3 fireEnginePosition{0, 0, 0};
    engine::Vector3 fireEngineRotation{0, 0, 0};
    float smoothSpeed = 0;
    engine::Vector3 desiredPosition{0, 0, 0};
    engine::Vector3 smoothedPosition{0, 0, 0};
    bool anim = false;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();
    void OnLateFrame();
    void FollowFireEngine();
};

}  // namespace firebrigade
