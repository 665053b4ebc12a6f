#pragma once
// Makes the physics module's component types known to content files.

namespace engine {

// Registers Rigidbody, BoxCollider, SphereCollider, CapsuleCollider and Puppet by those names; calling
// it again is harmless.
void RegisterPhysicsTypes();

}  // namespace engine
