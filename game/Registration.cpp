/*
 * Fills two tables: the type registry, which ties component names to C++ classes, and the
 * operations, which tie a name on a type to a method that screen controls may call. The engine
 * modules and block maps register themselves first, then the game's components follow, grouped by
 * source folder. A new game component gets its line here, with an ops.Add line beside it for every
 * method a control should reach.
 */
#include "game/Registration.h"

#include "blockmap/scene/Registration.h"
#include "engine/animation/Registration.h"
#include "engine/audio/Registration.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/Registration.h"
#include "engine/physics/Registration.h"
#include "engine/render/Registration.h"
#include "engine/ui/Operations.h"
#include "engine/ui/Registration.h"
#include "game/camera/CameraFraming.h"
#include "game/camera/FollowingCamera.h"
#include "game/controls/OnScreenJoystick.h"
#include "game/crew/CharacterAnimator.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Firemen.h"
#include "game/crew/FollowedObject.h"
#include "game/crew/Joystick.h"
#include "game/flow/LoadSystem.h"
#include "game/flow/SceneReload.h"
#include "game/hazards/Cat.h"
#include "game/hazards/ChoppedObject.h"
#include "game/hazards/Destructable.h"
#include "game/hazards/EditorDestructable.h"
#include "game/hazards/Fire.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/hazards/SafeZone.h"
#include "game/level/Level.h"
#include "game/level/Tutorial.h"
#include "game/scenery/Scenery.h"
#include "game/screens/ButtonShopContainer.h"
#include "game/screens/CoinFlight.h"
#include "game/screens/InterstitialBreak.h"
#include "game/screens/RewardedOffer.h"
#include "game/screens/ShowDebugger.h"
#include "game/screens/TargetMarkers.h"
#include "game/screens/TaskPanel.h"
#include "game/screens/TaskView.h"
#include "game/screens/Timer.h"
#include "game/screens/UI.h"
#include "game/services/HomeScreen.h"
#include "game/sound/Sound.h"
#include "game/sound/VolumeSlider.h"

namespace firebrigade {

void RegisterGameTypes() {
    engine::RegisterPhysicsTypes();
    engine::RegisterNavigationTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterAudioTypes();
    engine::render::RegisterRenderTypes();
    // Brings in the widgets, Slider among them, and the "SetActive" operation that belongs to
    // scene objects in general and so has no line among the game's operations below.
    engine::ui::RegisterUiTypes();
    // Level scenes dress their surroundings with block maps (the maps, palettes and special blocks).
    VimbleMapEditor::Core::RegisterVimbleSceneTypes();

    // The strings given to this registry are what content files hold. Renaming a C++ class leaves
    // them valid as long as its string stays, while changing a string cuts off the files that use
    // the old one.
    auto& r = engine::TypeRegistry::Get();
    // What screen controls may call is offered next to each type (engine/ui/Operations.h).
    auto& ops = engine::ui::Operations::Get();
    // game/flow
    r.RegisterComponent<LoadSystem>("LoadSystem");
    r.RegisterComponent<SceneReload>("SceneReload");
    // The compiler notices when the method is renamed, but not when the string is changed, so the
    // string has to be kept in step with content by hand.
    ops.Add<SceneReload>("ReloadScene", &SceneReload::ReloadScene);
    // game/level
    r.RegisterComponent<Level>("Level").DisallowMultiple();
    ops.Add<Level>("EndLevel", &Level::EndLevel);
    // Its `target` is what the autopilot goes for first; it falls back on its own choice when that
    // yields no goal.
    r.RegisterComponent<Tutorial>("Tutorial");
    // game/camera
    r.RegisterComponent<FollowingCamera>("FollowingCamera");
    r.RegisterComponent<CameraFraming>("CameraFraming");
    // game/crew
    r.RegisterComponent<FollowedObject>("FollowedObject");
    r.RegisterComponent<Joystick>("Joystick");
    // Holds the crew list. Its entries are objects that may carry a CharacterController, whose
    // `target` is the fireman's slot, and a Grab.
    r.RegisterComponent<Firemen>("Firemen");
    r.RegisterComponent<CharacterController>("CharacterController");
    r.RegisterComponent<CharacterAnimator>("CharacterAnimator");
    // game/hazards
    r.RegisterComponent<Fire>("Fire");
    r.RegisterComponent<Cat>("Cat");
    r.RegisterComponent<HostageController>("HostageController");
    // Can share an object with Destructable: without `shatter`, the autopilot treats it as a door
    // that stands while Destructable's `mainPart` is active.
    r.RegisterComponent<ChoppedObject>("ChoppedObject");
    r.RegisterComponent<SafeZone>("SafeZone");
    // A fireman whose Grab has nothing in `grabbed` counts as a free carrier for a cat.
    r.RegisterComponent<Grab>("Grab");
    r.RegisterComponent<Destructable>("Destructable");
    r.RegisterComponent<EditorDestructable>("EditorDestructable");
    // game/screens
    r.RegisterComponent<UI>("UI").DisallowMultiple();
    ops.Add<UI>("SwitchToIngame", &UI::SwitchToIngame);
    ops.Add<UI>("LoadLvl", &UI::LoadLvl);
    // The odd capitals are part of the name: a control has to spell it this way.
    ops.Add<UI>("SAvemoney", &UI::SAvemoney);
    ops.Add<UI>("BuyFireMan", &UI::BuyFireMan);
    ops.Add<UI>("BuyFireFightSpeed", &UI::BuyFireFightSpeed);
    ops.Add<UI>("AddTimeToTimer", &UI::AddTimeToTimer);
    ops.Add<UI>("TurnTutorial", &UI::TurnTutorial);
    ops.Add<UI>("TurnOffJoystick", &UI::TurnOffJoystick);
    ops.Add<UI>("ChangeMoneyText", &UI::ChangeMoneyText);
    r.RegisterComponent<Timer>("Timer").DisallowMultiple();
    r.RegisterComponent<TaskPanel>("TaskPanel");
    r.RegisterComponent<TaskView>("TaskView");
    r.RegisterComponent<ButtonShopContainer>("ButtonShopContainer");
    // "Add" is the name of the shop container's own operation, unrelated to the ops.Add that
    // registers it.
    ops.Add<ButtonShopContainer>("Add", &ButtonShopContainer::Add);
    r.RegisterComponent<ShowDebugger>("ShowDebugger");
    r.RegisterComponent<RewardedOffer>("RewardedOffer");
    ops.Add<RewardedOffer>("Show", &RewardedOffer::Show);
    r.RegisterComponent<InterstitialBreak>("InterstitialBreak");
    // The same name as RewardedOffer's operation above. Each is added under its own type, so the
    // two stay separate entries.
    ops.Add<InterstitialBreak>("Show", &InterstitialBreak::Show);
    r.RegisterComponent<TargetMarkers>("TargetMarkers").DisallowMultiple();
    r.RegisterComponent<CoinFlight>("CoinFlight").DisallowMultiple();
    ops.Add<CoinFlight>("Play", &CoinFlight::Play);
    // game/sound
    r.RegisterComponent<Sound>("Sound");
    r.RegisterComponent<VolumeSlider>("VolumeSlider");
    // game/services
    r.RegisterComponent<HomeScreen>("HomeScreen").DisallowMultiple();
    // This and ShowRewardedAd are offered on HomeScreen itself, besides the "Show" operations of
    // InterstitialBreak and RewardedOffer, so a control's result depends on which component it
    // names.
    ops.Add<HomeScreen>("ShowInterstitial", &HomeScreen::ShowInterstitial);
    ops.Add<HomeScreen>("ShowRewardedAd", &HomeScreen::ShowRewardedAd);
    // game/controls
    r.RegisterComponent<OnScreenJoystick>("OnScreenJoystick");
    // game/scenery
    r.RegisterComponent<Scenery>("Scenery").ExecuteInEditMode();  // the viewer shows a level in its landscape
}

}  // namespace firebrigade
