#pragma once
// Stand-in for an active-ragdoll puppet. Only its state is read by the game: a hit by a collision
// whose impulse reaches `collisionThreshold` knocks the puppet over (Unpinned); it lies for
// `unpinnedDuration` seconds of physics time, gets up for `getUpDuration` seconds (GettingUp), and is
// Normal again. A hit while getting up knocks it over again; hits while it lies change nothing.
// It listens to the collisions of its own object (and of its body's, for a collider on a child).

#include "engine/core/Component.h"

namespace engine {

struct Collision;

class Puppet final : public Component {
  public:
    enum State : int { Normal = 0, Unpinned = 1, GettingUp = 2 };

    float collisionThreshold = 3.0f;  // impulse in N·s
    int collisionLayers = -1;         // bit mask of the layers whose hits count; -1 all
    float unpinnedDuration = 2.0f;    // seconds lying
    float getUpDuration = 1.0f;       // seconds getting up

    static void Reflect(TypeBuilder& b);

    State state() const { return state_; }
    float stateTime() const { return stateTime_; }  // seconds spent in the current state
    // Knocks the puppet over now, as a hard enough hit would.
    void KnockOver();

    void OnPhysicsUpdate();
    void OnContactBegin(const Collision& collision);

  private:
    State state_ = Normal;
    float stateTime_ = 0;
};

}  // namespace engine
