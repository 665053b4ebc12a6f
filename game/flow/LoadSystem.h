#pragma once
// The boot scene's loader: starts analytics, reads the saved progress, counts the session and opens
// the scene of the saved level. All of it happens once, when the component is created. It does not
// open a scene that holds a boot loader itself (a scene list naming the boot scene as a level), which
// would count and save a session in every frame; the engine logs why and the boot scene stays.

#include "engine/core/Component.h"
#include "game/flow/GameData.h"

namespace firebrigade {

class LoadSystem : public engine::Component {
  public:
    // The progress record as counted for this session.
    GameData data = GameData::Defaults();
    // Open scene `order` instead of the saved level.
    bool ChangeOrder = false;
    int order = 0;

    // Where a saved level that names no level scene is sent: the level the level controller moves to
    // once the saved number has passed the last level.
    static constexpr int kFallbackLevel = 5;

    void OnCreated();

    // The scene index the loader opens for `wanted` in a scene list of `sceneCount` scenes: `wanted`
    // when it names a level scene (1 .. sceneCount-1), otherwise the fallback level (or the last scene
    // when the list is shorter). Never 0: the boot scene would count the session again, forever.
    static int SceneFor(int wanted, int sceneCount);

    static void Reflect(engine::TypeBuilder& b);
};

}  // namespace firebrigade
