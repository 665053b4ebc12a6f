/*
 * Keeps an agent's destination and path state, and ties the agent to the scene's navigation system
 * between OnEnable and OnDisable. SetDestination only records the target and raises a changed
 * flag, while ResetPath and Warp go straight to the registered system.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/navigation/NavigationSystem.h"

namespace engine {

void NavMeshAgent::Reflect(TypeBuilder& b) {
    b.Field("speed", &NavMeshAgent::speed).With<RangeAttribute>(0.f, 1000.f);
    b.Field("acceleration", &NavMeshAgent::acceleration).With<RangeAttribute>(0.f, 10000.f);
    b.Field("angularSpeed", &NavMeshAgent::angularSpeed).With<RangeAttribute>(0.f, 100000.f);
    b.Field("stoppingDistance", &NavMeshAgent::stoppingDistance).With<RangeAttribute>(0.f, 1000.f);
    b.Field("radius", &NavMeshAgent::radius).With<RangeAttribute>(0.01f, 100.f);
    b.Field("height", &NavMeshAgent::height).With<RangeAttribute>(0.01f, 1000.f);
    b.Field("baseOffset", &NavMeshAgent::baseOffset);
    b.Field("updateRotation", &NavMeshAgent::updateRotation);
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
    // Setting the same target again leaves the flag alone, so repeated calls do not count as a new
    // destination.
    if (!hasDestination_ || !math::Equal(target, destination_)) {
        destination_ = target;
        hasDestination_ = true;
        destinationChanged_ = true;
    }
    // A disabled agent has no system_, so the scene's is looked up. The target stays stored even
    // when this returns false, and true does not promise that it can be reached.
    const NavigationSystem* system = system_ ? system_ : NavigationSystem::Find(scene());
    return system && system->mesh() && system->mesh()->Nearest(target).has_value();
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    destinationChanged_ = false;
    arrived_ = false;
    hasPath_ = false;
    remainingDistance_ = 0;
    if (system_) system_->ResetPath(*this);
}

bool NavMeshAgent::Warp(const Vector3& position) {
    return system_ && system_->Warp(*this, position);
}

void NavMeshAgent::OnEnable() {
    system_ = &NavigationSystem::For(scene());
    system_->Register(*this);
}

void NavMeshAgent::OnDisable() {
    if (system_) system_->Unregister(*this);
    system_ = nullptr;
}

}  // namespace engine
