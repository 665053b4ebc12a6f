#include "game/Registration.h"

#include "engine/animation/Registration.h"
#include "engine/audio/Registration.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/Registration.h"
#include "engine/physics/Registration.h"
#include "engine/render/Registration.h"
#include "engine/ui/Registration.h"
#include "game/controls/Autopilot.h"
#include "game/controls/OnScreenJoystick.h"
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

void RegisterGameTypes() {
    engine::RegisterPhysicsTypes();
    engine::RegisterNavigationTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterAudioTypes();
    engine::render::RegisterRenderTypes();
    engine::ui::RegisterUiTypes();

    auto& r = engine::TypeRegistry::Get();
    // game/flow
    r.RegisterComponent<LoadSystem>("LoadSystem");
    r.RegisterComponent<SceneReload>("SceneReload");
    r.RegisterComponent<Level>("Level").DisallowMultiple();
    // game/crew
    r.RegisterComponent<FollowedObject>("FollowedObject");
    r.RegisterComponent<FollowingCamera>("FollowingCamera");
    r.RegisterComponent<Joystick>("Joystick");
    r.RegisterComponent<Firemen>("Firemen");
    r.RegisterComponent<CharacterController>("CharacterController");
    r.RegisterComponent<CharacterAnimator>("CharacterAnimator");
    // game/hazards
    r.RegisterComponent<Fire>("Fire");
    r.RegisterComponent<Cat>("Cat");
    r.RegisterComponent<HostageController>("HostageController");
    r.RegisterComponent<ChoppedObject>("ChoppedObject");
    // game/screens
    r.RegisterComponent<Tutorial>("Tutorial");
    // game/sound
    r.RegisterComponent<Sound>("Sound");
    r.RegisterComponent<VolumeSlider>("VolumeSlider");
    // game/controls
    r.RegisterComponent<OnScreenJoystick>("OnScreenJoystick");
    r.RegisterComponent<Autopilot>("Autopilot");
}
