/*
 * Enters the navigation components in the global TypeRegistry, one allowed per object.
 */
#include "engine/navigation/Registration.h"

#include "engine/core/TypeRegistry.h"
#include "engine/navigation/DestinationFollower.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/PathAgent.h"

namespace engine {

void RegisterNavigationTypes() {
    auto& r = TypeRegistry::Get();
    // The menu label is independent of the registered name: "NavSurface" is listed as "Nav Mesh
    // Surface".
    r.RegisterComponent<NavSurface>("NavSurface").Menu("Navigation/Nav Mesh Surface").DisallowMultiple();
    r.RegisterComponent<PathAgent>("PathAgent").Menu("Navigation/Nav Mesh Agent").DisallowMultiple();
    r.RegisterComponent<DestinationFollower>("DestinationFollower")
        .Menu("Navigation/Destination Follower")
        .DisallowMultiple();
}

}  // namespace engine
