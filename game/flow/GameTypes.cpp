/*
 * Registers the gameplay components with the global type registry, each under a string equal to
 * its class name. LoadSystem and SceneReload appear in RegisterBootTypes as well, under the same
 * names.
 */
#include "game/flow/GameTypes.h"

#include "engine/core/TypeRegistry.h"
#include "game/crew/CharacterAnimator.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/crew/FollowingCamera.h"
#include "game/crew/Joystick.h"
#include "game/flow/Level.h"
#include "game/flow/LoadSystem.h"
#include "game/flow/SceneReload.h"
#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Fire.h"
#include "game/hazards/HostageController.h"
#include "game/screens/Tutorial.h"
#include "game/sound/Sound.h"
#include "game/sound/VolumeSlider.h"

void RegisterGameplayTypes() {
    auto& r = engine::TypeRegistry::Get();
    r.RegisterComponent<LoadSystem>("LoadSystem");
    r.RegisterComponent<SceneReload>("SceneReload");
    r.RegisterComponent<Level>("Level").DisallowMultiple();
    r.RegisterComponent<FollowedObject>("FollowedObject");
    r.RegisterComponent<FollowingCamera>("FollowingCamera");
    // This is the plain stick, which reads no input itself: its axes stay at zero until something
    // calls SetAxes.
    r.RegisterComponent<Joystick>("Joystick");
    r.RegisterComponent<Firemen>("Firemen");
    r.RegisterComponent<CharacterController>("CharacterController");
    r.RegisterComponent<CharacterAnimator>("CharacterAnimator");
    r.RegisterComponent<Fire>("Fire");
    r.RegisterComponent<Cat>("Cat");
    r.RegisterComponent<HostageController>("HostageController");
    // The concrete obstacle is registered rather than Choppable, which has a pure virtual method
    // and so cannot be instantiated.
    r.RegisterComponent<ChoppedObject>("ChoppedObject");
    r.RegisterComponent<Tutorial>("Tutorial");
    r.RegisterComponent<Sound>("Sound");
    r.RegisterComponent<VolumeSlider>("VolumeSlider");
}
