/*
 * Makes the two boot components known to the global type registry under their class names.
 */
#include "game/flow/FlowTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/flow/LoadSystem.h"
#include "game/flow/SceneReload.h"

void RegisterBootTypes() {
    auto& registry = engine::TypeRegistry::Get();
    registry.RegisterComponent<LoadSystem>("LoadSystem");
    registry.RegisterComponent<SceneReload>("SceneReload");
}
