/*
 * Enters the autopilot and the screen pilot in the engine's type registry, each under its class
 * name as text.
 */
#include "game/autoplay/Registration.h"

#include "engine/core/TypeRegistry.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/ScreenPilot.h"

namespace firebrigade {

void RegisterAutoplayTypes() {
    auto& r = engine::TypeRegistry::Get();
    r.RegisterComponent<Autopilot>("Autopilot");
    r.RegisterComponent<ScreenPilot>("ScreenPilot");
}

}  // namespace firebrigade
