/*
 * Runs the puppet's states on a clock fed by physics updates. KnockOver, called directly or by a
 * contact that passes the filters, puts the puppet down, and only OnPhysicsUpdate leads it back to
 * Normal.
 */
#include "engine/physics/Puppet.h"

#include <glm/geometric.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"

namespace engine {
namespace {
constexpr float kTimeEpsilon = 1e-5f;  // step lengths summed in float must not cost a step
}

void Puppet::Reflect(TypeBuilder& b) {
    b.Field("collisionThreshold", &Puppet::collisionThreshold)
        .With<TooltipAttribute>("impulse (N·s) of a collision that knocks the puppet over");
    b.Field("collisionLayers", &Puppet::collisionLayers);
    b.Field("unpinnedDuration", &Puppet::unpinnedDuration);
    b.Field("getUpDuration", &Puppet::getUpDuration);
}

void Puppet::KnockOver() {
    state_ = Unpinned;
    stateTime_ = 0;
}

// At most one change of state happens per update, so even with both durations at 0 getting back to
// Normal takes two updates.
void Puppet::OnPhysicsUpdate() {
    if (state_ == Normal) return;
    stateTime_ += Time::frameSeconds();
    if (state_ == Unpinned && stateTime_ + kTimeEpsilon >= unpinnedDuration) {
        state_ = GettingUp;
        stateTime_ = 0;
    } else if (state_ == GettingUp && stateTime_ + kTimeEpsilon >= getUpDuration) {
        state_ = Normal;
        stateTime_ = 0;
    }
}

void Puppet::OnContactBegin(const Collision& collision) {
    if (state_ == Unpinned) return;
    const int layer = collision.object ? collision.object->layer() : 0;
    // The unsigned cast makes the shift bring in zeros; a mask of -1 accepts each layer from 0 to
    // 31.
    if (!((static_cast<unsigned>(collisionLayers) >> layer) & 1u)) return;
    if (glm::length(collision.impulse) < collisionThreshold) return;
    KnockOver();
}

}  // namespace engine
