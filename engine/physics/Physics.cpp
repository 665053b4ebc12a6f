/*
 * Forwards a static sphere query to the physics world of the current engine's scene, making that
 * world if needed; without an engine it finds nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"

namespace engine {

int Physics::QuerySphere(const Vector3& centre, float radius, Collider** buffer, int capacity,
                         uint32_t layerMask, bool includeTriggers) {
    Engine* engine = Engine::Current();
    if (!engine) return 0;
    return PhysicsWorld::For(engine->scene())
        .QuerySphere(centre, radius, buffer, capacity, layerMask, includeTriggers);
}

}  // namespace engine
