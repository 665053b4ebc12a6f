/*
 * Asks the engine for scene 0, and does nothing without an engine.
 */
#include "game/flow/SceneReload.h"

#include "engine/core/Engine.h"

namespace firebrigade {

void SceneReload::ReloadScene() {
    if (engine::Engine* engine = scene().engine()) engine->LoadScene(0);
}

}  // namespace firebrigade
