/*
 * Enters one component and one data asset in the shared type registry, each under its content name
 * and with a menu entry.
 */
#include "engine/animation/Registration.h"

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterAnimationTypes() {
    auto& r = TypeRegistry::Get();
    r.RegisterComponent<Animator>("Animator").Menu("Animation/Animator");
    r.RegisterAsset<AnimatorController>("AnimatorController")
        .CreateMenu("Animator Controller", 400, "New Animator Controller");
}

}  // namespace engine
