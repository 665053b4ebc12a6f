#include "game/hazards/HostageController.h"

#include "game/flow/Level.h"

void HostageController::Reflect(engine::TypeBuilder& b) {
    b.Field("level", &HostageController::level)
        .Field("stop", &HostageController::stop)
        .Field("target", &HostageController::target)
        .Field("puppet", &HostageController::puppet)
        .Field("speed", &HostageController::speed)
        .Field("saved", &HostageController::saved);
}

void HostageController::Initialize(Level& lvl) {
    level = &lvl;
}
