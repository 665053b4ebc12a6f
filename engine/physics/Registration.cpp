/*
 * Enters five component types in the shared TypeRegistry, each under a string name with a menu
 * path and chained flags.
 */
#include "engine/physics/Registration.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Puppet.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsTypes() {
    auto& r = TypeRegistry::Get();
    // Body and puppet carry DisallowMultiple, as does neither sphere, box nor capsule collider,
    // and they leave out ExecuteInEditMode, which the colliders have.
    r.RegisterComponent<Rigidbody>("Rigidbody").Menu("Physics/Rigidbody").DisallowMultiple();
    // Colliders also live in scenes being edited, so that editing tools can query them.
    r.RegisterComponent<BoxCollider>("BoxCollider").Menu("Physics/Box Collider").ExecuteInEditMode();
    r.RegisterComponent<SphereCollider>("SphereCollider").Menu("Physics/Sphere Collider").ExecuteInEditMode();
    r.RegisterComponent<CapsuleCollider>("CapsuleCollider")
        .Menu("Physics/Capsule Collider")
        .ExecuteInEditMode();
    r.RegisterComponent<Puppet>("Puppet").Menu("Physics/Puppet").DisallowMultiple();
}

}  // namespace engine
