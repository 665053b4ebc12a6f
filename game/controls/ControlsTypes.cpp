/*
 * Adds the two control components to the shared type registry, each under its own class name
 * string.
 */
#include "game/controls/ControlsTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/controls/Autopilot.h"
#include "game/controls/OnScreenJoystick.h"

void RegisterControlsTypes() {
    auto& r = engine::TypeRegistry::Get();
    r.RegisterComponent<OnScreenJoystick>("OnScreenJoystick");
    r.RegisterComponent<Autopilot>("Autopilot");
}
