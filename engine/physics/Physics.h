#pragma once
// Queries on the physics of the running scene.

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Collider;

class Physics {
  public:
    // PhysicsWorld::QuerySphere on the scene of the current engine (Engine::Current()).
    static int QuerySphere(const Vector3& centre, float radius, Collider** buffer, int capacity,
                           uint32_t layerMask = PhysicsWorld::kAllLayers, bool includeTriggers = true);
};

}  // namespace engine
