#pragma once
// A path-finding agent: moves its object over the scene's nav mesh towards a destination, steering
// round walls and round the other agents.
//
// While it is enabled (and its object active) the agent is one of the scene's crowd: it is placed on
// the mesh point nearest its object, however far that is, and from then on every physics step it
// moves the object's transform (position, and with updateRotation its heading). When the object has
// a non-kinematic Rigidbody the transform is still what the agent moves; the physics module
// teleports the body after it, and the body's fall is cancelled at each placement, so that it is
// carried on the mesh rather than falling ever faster between placements. Whatever else moves the
// transform (a body, a script) is taken over, slid along the mesh: the agent never leaves the mesh.
//
// Switched off, the agent leaves the crowd: it neither moves its object nor is avoided by the other
// agents. It keeps its destination, and switched on again it carries on from where its object then
// is. A destination off the mesh means the mesh point nearest to it; one that cannot be reached means
// the reachable point nearest to that.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class NavigationSystem;

class PathAgent final : public Component {
  public:
    float speed = 3.5f;             // m/s, the top speed
    float acceleration = 8.0f;      // m/s², for speeding up, braking and turning
    float angularSpeed = 120.0f;    // degrees/s the heading turns towards the direction of motion
    float stoppingDistance = 0.0f;  // the agent stops this close to its destination
    float radius = 0.5f;            // how much room it keeps from other agents
    float height = 2.0f;
    float baseOffset = 0.0f;     // height of the object's origin above the mesh
    bool updateRotation = true;  // turn the object to face where it goes

    static void Reflect(TypeBuilder& b);

    // Sets where the agent heads. The destination is kept even when this returns false, which it does
    // when there is no mesh (yet) to place it on; it is then taken up once there is.
    bool SetDestination(const Vector3& target);
    const Vector3& destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    // Forgets the destination; the agent brakes to a stop.
    void ResetPath();
    // Moves the agent and its object to the mesh point nearest `position` at once, stopped; the
    // destination stays. False when there is no mesh or the agent is switched off.
    bool Warp(const Vector3& position);

    // In the crowd, on the mesh.
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }
    // World velocity in the last physics step.
    const Vector3& velocity() const { return velocity_; }
    // Along the path still to go; 0 once arrived or without a destination; infinite while the end of
    // the path lies beyond the corners the agent looks ahead to.
    float remainingDistance() const { return remainingDistance_; }
    // Moving towards a destination it has a path to, not yet within the stopping distance.
    bool hasPath() const { return hasPath_; }

    void OnEnabled();
    void OnDisabled();

  private:
    friend class NavigationSystem;

    NavigationSystem* system_ = nullptr;  // while enabled
    int crowdIndex_ = -1;                 // -1: not in the crowd (no mesh yet)
    Vector3 destination_{0, 0, 0};
    bool hasDestination_ = false;
    bool destinationChanged_ = false;  // not yet handed to the crowd
    bool arrived_ = false;             // stopped within stoppingDistance
    Vector3 arrivedAt_{0, 0, 0};
    double lastPathRequest_ = -1e9;  // navigation time of the last full path search
    Vector3 placedAt_{0, 0, 0};      // where the agent last put its object's feet
    Vector3 velocity_{0, 0, 0};
    float remainingDistance_ = 0;
    bool hasPath_ = false;
};

}  // namespace engine
