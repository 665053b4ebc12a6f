#include "engine/navigation/DestinationFollower.h"

#include "engine/navigation/NavMeshAgent.h"

namespace engine {

void DestinationFollower::Reflect(TypeBuilder& b) {
    b.Field("target", &DestinationFollower::target);
}

void DestinationFollower::Update() {
    Transform* t = target.Get();
    if (!t) return;
    if (!agent_) agent_ = GetComponent<NavMeshAgent>();
    if (NavMeshAgent* agent = agent_.Get()) agent->SetDestination(t->position());
}

}  // namespace engine
