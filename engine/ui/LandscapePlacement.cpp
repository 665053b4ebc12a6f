/*
 * Exposes the placement fields to reflection and compares the current screen's sides on each call,
 * so the answer follows a screen that changes shape; a square one is not landscape.
 */
#include "engine/ui/LandscapePlacement.h"

#include "engine/core/Reflection.h"
#include "engine/input/Screen.h"

namespace engine::ui {

void LandscapePlacement::Reflect(TypeBuilder& b) {
    b.Field("anchorMin", &LandscapePlacement::anchorMin)
        .Field("anchorMax", &LandscapePlacement::anchorMax)
        .Field("pivot", &LandscapePlacement::pivot)
        .Field("position", &LandscapePlacement::position)
        .Field("size", &LandscapePlacement::size);
}

bool LandscapePlacement::Landscape() {
    return Screen::width() > Screen::height();
}

}  // namespace engine::ui
