/*
 * Calls the engine's five type registrations and then the game's two; main runs it before the
 * first scene is opened, so that content can name these types.
 */
#include "Registration.h"

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/navigation/Navigation.h"
#include "engine/physics/Physics.h"
#include "engine/render/RegisterRenderTypes.h"
#include "game/controls/ControlsTypes.h"
#include "game/flow/GameTypes.h"

void RegisterGameTypes() {
    engine::RegisterPhysicsTypes();
    engine::RegisterNavigationTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterAudioTypes();
    engine::render::RegisterRenderTypes();
    RegisterGameplayTypes();
    RegisterControlsTypes();
}
