/*
 * Steers a PathAgent by handing it the target's position each frame.
 */
#include "engine/navigation/DestinationFollower.h"

#include "engine/core/Reflection.h"
#include "engine/navigation/PathAgent.h"

namespace engine {

void DestinationFollower::Reflect(TypeBuilder& b) {
    b.Field("target", &DestinationFollower::target);
}

void DestinationFollower::OnFrame() {
    Transform* t = target.Get();
    if (!t) return;
    // Retried each frame while empty, so a PathAgent added later is still found.
    if (!agent_) agent_ = Find<PathAgent>();
    if (PathAgent* agent = agent_.Get()) agent->SetDestination(t->position());
}

}  // namespace engine
