#include "Registration.h"

#include "engine/core/TypeRegistry.h"

void RegisterGameTypes() {
    // The engine's own types register themselves; game and platform modules add theirs here.
    (void)engine::TypeRegistry::Get();
}
