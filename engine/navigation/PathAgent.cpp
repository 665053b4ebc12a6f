/*
 * Records where an agent should go and leaves the moving to the scene's NavigationSystem, which
 * reads these fields in its physics step. Enabling registers the agent there and disabling takes
 * it out, so system_ is null outside that span and ResetPath then only clears fields.
 */
#include "engine/navigation/PathAgent.h"

#include "engine/core/Reflection.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

void PathAgent::Reflect(TypeBuilder& b) {
    b.Field("speed", &PathAgent::speed).With<RangeAttribute>(0.f, 1000.f);
    b.Field("acceleration", &PathAgent::acceleration).With<RangeAttribute>(0.f, 10000.f);
    b.Field("angularSpeed", &PathAgent::angularSpeed).With<RangeAttribute>(0.f, 100000.f);
    b.Field("stoppingDistance", &PathAgent::stoppingDistance).With<RangeAttribute>(0.f, 1000.f);
    b.Field("radius", &PathAgent::radius).With<RangeAttribute>(0.01f, 100.f);
    b.Field("height", &PathAgent::height).With<RangeAttribute>(0.01f, 1000.f);
    b.Field("baseOffset", &PathAgent::baseOffset);
    b.Field("updateRotation", &PathAgent::updateRotation);
}

bool PathAgent::SetDestination(const Vector3& target) {
    // Repeating the current destination starts no new path search; after ResetPath the same point
    // counts as new.
    if (!hasDestination_ || !math::Equal(target, destination_)) {
        destination_ = target;
        hasDestination_ = true;
        destinationChanged_ = true;
    }
    // A disabled agent has no system_, so the scene's is looked up; Find, unlike For, creates
    // none.
    const NavigationSystem* system = system_ ? system_ : NavigationSystem::Find(scene());
    return system && system->mesh() && system->mesh()->Nearest(target).has_value();
}

void PathAgent::ResetPath() {
    hasDestination_ = false;
    destinationChanged_ = false;
    arrived_ = false;
    hasPath_ = false;
    remainingDistance_ = 0;
    if (system_) system_->ResetPath(*this);
}

bool PathAgent::Warp(const Vector3& position) {
    return system_ && system_->Warp(*this, position);
}

void PathAgent::OnEnabled() {
    system_ = &NavigationSystem::For(scene());
    system_->Register(*this);
}

void PathAgent::OnDisabled() {
    // Already null when the NavigationSystem was destroyed first, as its destructor clears it.
    if (system_) system_->Unregister(*this);
    system_ = nullptr;
}

}  // namespace engine
