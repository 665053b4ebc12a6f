#pragma once
// The physics world of one scene: a Bullet dynamics world for bodies, static colliders and triggers,
// and a query tree for query-only colliders. Made the first time a body or collider of the scene
// joins (or a query asks), with PhysicsSettings::ForNewWorld(); owned by the scene.
//
// In every physics step, after the components' OnPhysicsUpdate (nothing runs in a scene being edited):
//   1. colliders and bodies added since the last step join; changed fields and moved transforms are
//      picked up (a moved transform teleports a dynamic body; kinematic bodies follow theirs);
//   2. the simulation advances by the step length;
//   3. dynamic bodies write their poses back to their transforms;
//   4. trigger and collision callbacks run, in the order the colliders joined the world.
//
// Callbacks go to the live components (IsLive) of the collider's object and, when the
// collider moves with a body on another object, of the body's object:
//   - trigger enter: the first step a trigger and another collider overlap; trigger stay: every step
//     they overlap, the first included; trigger exit: the first step they no longer do;
//   - collision enter / exit: when two solid colliders (at least one on a dynamic body) start and
//     stop touching.
// Only pairs in which at least one side has a body report anything (two static colliders never do);
// a trigger never reports on its own body's colliders. Layers filter pairs through the settings'
// collision matrix (a collider on a body is filtered by the body object's layer).

#include <cstdint>
#include <memory>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsSettings.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsWorld final : public SceneSystem {
  public:
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

    static PhysicsWorld& For(Scene& scene);
    static PhysicsWorld* Find(const Scene& scene);

    explicit PhysicsWorld(const PhysicsSettings& settings);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vector3 gravity() const;
    void SetGravity(const Vector3& gravity);
    bool LayersCollide(int a, int b) const;
    // Takes effect for pairs from the next step on; pairs that may no longer touch exit then.
    void SetLayersCollide(int a, int b, bool collide);

    // Colliders overlapping (or touching) the sphere, on layers in `layerMask`, written into
    // buffer[0 .. capacity) in no particular order; returns how many were written. Colliders added
    // this frame take part; switched-off ones do not; query-only ones are where their objects are now.
    // Allocates nothing, except a working list kept for the next queries that grows when a query
    // follows a bigger moved subtree than any before.
    int QuerySphere(const Vector3& centre, float radius, Collider** buffer, int capacity,
                    uint32_t layerMask = kAllLayers, bool includeTriggers = true);

    // Reads every query-only collider's fields and placement again.
    void RefreshQueryOnly();

    int bodyCount() const;
    int simulatedColliderCount() const;  // static, attached and trigger colliders
    int queryOnlyColliderCount() const;
    int touchingPairCount() const;

    void OnPhysicsStep(Scene& scene, float stepSeconds) override;

  private:
    friend class Collider;
    friend class Rigidbody;
    void Add(Collider& c);
    void Remove(Collider& c);
    void Refresh(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
