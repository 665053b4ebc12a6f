#pragma once
// The navigation module's entry point: type registration.

namespace engine {

// Registers NavSurface, PathAgent and DestinationFollower by those names.
void RegisterNavigationTypes();

}  // namespace engine
