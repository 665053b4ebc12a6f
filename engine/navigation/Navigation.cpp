/*
 * Enters the navigation components in the global TypeRegistry, each with a menu path and a limit
 * of one per object. The registered names are plain strings, so renaming a class does not change
 * them.
 */
#include "engine/navigation/Navigation.h"

#include "engine/core/TypeRegistry.h"
#include "engine/navigation/DestinationFollower.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"

namespace engine {

void RegisterNavigationTypes() {
    auto& r = TypeRegistry::Get();
    r.RegisterComponent<NavMeshSurface>("NavMeshSurface")
        .Menu("Navigation/Nav Mesh Surface")
        .DisallowMultiple();
    r.RegisterComponent<NavMeshAgent>("NavMeshAgent").Menu("Navigation/Nav Mesh Agent").DisallowMultiple();
    r.RegisterComponent<DestinationFollower>("DestinationFollower")
        .Menu("Navigation/Destination Follower")
        .DisallowMultiple();
}

}  // namespace engine
