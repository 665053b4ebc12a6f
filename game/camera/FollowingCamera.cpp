/*
 * Moves the camera towards its target in the late frame until the level's win ends the following
 * for good. OnStart hooks FollowFireEngine to the win, and `anim` is the switch between the two
 * modes: once it is set, OnLateFrame leaves the camera alone. CameraFraming writes the offset and
 * finish pose from outside, so both are read afresh whenever they are used.
 */
#include "game/camera/FollowingCamera.h"

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "game/flow/SaveLoad.h"
#include "game/level/Level.h"

namespace firebrigade {

void FollowingCamera::Reflect(engine::TypeBuilder& b) {
    b.Field("lvl", &FollowingCamera::lvl)
        .Field("fireEngineAnimator", &FollowingCamera::fireEngineAnimator)
        .Field("target", &FollowingCamera::target)
        .Field("offset", &FollowingCamera::offset)
        .Field("fireEnginePosition", &FollowingCamera::fireEnginePosition)
        .Field("fireEngineRotation", &FollowingCamera::fireEngineRotation)
        .Field("smoothSpeed", &FollowingCamera::smoothSpeed)
        .Field("desiredPosition", &FollowingCamera::desiredPosition)
        .Field("smoothedPosition", &FollowingCamera::smoothedPosition)
        .Field("anim", &FollowingCamera::anim);
}

void FollowingCamera::OnStart() {
    if (!lvl) return;
    // The level outlives the camera only by chance of destruction order; the weak reference keeps a
    // late win from reaching a camera that is gone.
    engine::Ref<FollowingCamera> self(this);
    lvl->OnWin += [self] {
        if (self) self->FollowFireEngine();
    };
}

void FollowingCamera::OnLateFrame() {
    // Without the `anim` test the next late frame would pull the camera off the finish pose.
    if (anim || !target) return;
    desiredPosition = target->position() + offset;
    const engine::Vector3 current = transform().position();
    // Covers a fixed share of what is left: with smoothSpeed 0.1 a gap of 10 shrinks to 9, then
    // 8.1. The clamp stops a share above 1 from overshooting the target; at 0 the camera stays
    // put.
    smoothedPosition = current + (desiredPosition - current) * engine::math::Clamp01(smoothSpeed);
    transform().SetPosition(smoothedPosition);
}

void FollowingCamera::FollowFireEngine() {
    anim = true;
    transform().SetPosition(fireEnginePosition);
    transform().SetEuler(fireEngineRotation);
    const int crew = SaveLoad::Load().currentFiremen;
    // The camera is already in place here, so a scene without the animator loses just the crew
    // figures and the animation.
    if (!fireEngineAnimator) return;
    engine::Transform& model = fireEngineAnimator->transform();
    if (model.childCount() > 0) {
        // The figures are the children of the model's first child, and the count starts at 1, so
        // child 0 is left as it is. With five children, a crew of 3 switches on 1 to 3 and a crew
        // of 6 switches on 1 to 4.
        engine::Transform& figures = *model.GetChild(0);
        // A model with fewer figures than the crew shows all it has.
        for (int k = 1; k <= crew && k < figures.childCount(); ++k)
            figures.GetChild(k)->object().SetActive(true);
    }
    fireEngineAnimator->SetBool("Finish", true);
}

}  // namespace firebrigade
