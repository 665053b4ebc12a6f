#pragma once
// The navigation module's entry point: type registration.

namespace engine {

// Registers NavMeshSurface, NavMeshAgent and DestinationFollower by those names.
void RegisterNavigationTypes();

}  // namespace engine
