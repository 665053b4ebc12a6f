/*
 * Turns the stored progress into the scene to open. OnCreated loads the record, then counts and
 * saves the session before it asks for another scene. The saved level, or `order` in its place,
 * passes through SceneFor, and the engine gets the result together with a check that can refuse
 * the scene.
 */
#include "game/flow/LoadSystem.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "game/flow/SaveLoad.h"
#include "game/services/AnalyticsInitializer.h"

namespace firebrigade {

void LoadSystem::Reflect(engine::TypeBuilder& b) {
    b.Field("ChangeOrder", &LoadSystem::ChangeOrder).Field("order", &LoadSystem::order);
}

int LoadSystem::SceneFor(int wanted, int sceneCount) {
    // With 8 scenes, wanted 9 gives level 5; with 4 scenes it gives 3, the last one. A list with
    // only the boot scene gives 0, which OnCreated takes as nothing to open.
    if (wanted >= 1 && wanted < sceneCount) return wanted;
    if (kFallbackLevel < sceneCount) return kFallbackLevel;
    return sceneCount > 1 ? sceneCount - 1 : 0;
}

void LoadSystem::OnCreated() {
    // Comes before Load, which itself sends the first-session event through AnalyticsInitializer
    // when no file exists.
    AnalyticsInitializer::Initialize();
    const GameData loaded = SaveLoad::Load();
    data = GameData(loaded.currentLvl, loaded.currentGold, loaded.currentFiremen, loaded.fireFightSpeed,
                    GameData::WrappingAdd(loaded.sessionCount, 1));
    SaveLoad::Save(data.currentLvl, data.currentGold, data.currentFiremen, data.fireFightSpeed,
                   data.sessionCount);
    AnalyticsInitializer::SendSessionEvent(data.sessionCount);

    engine::Engine* engine = scene().engine();
    if (!engine) return;
    // ChangeOrder affects only the scene opened now; the saved level stays as it was.
    const int wanted = ChangeOrder ? order : data.currentLvl;
    const int next = SceneFor(wanted, engine->sceneCount());
    if (next != wanted)
        engine::Log::Warning("Scene " + std::to_string(wanted) + " is not a level scene; opening scene " +
                             std::to_string(next));
    // A scene list that names the boot scene as a level would count a session, save and report it
    // in every frame.
    if (next > 0)
        engine->LoadScene(next, [](const engine::Scene& scene) -> std::string {
            if (!scene.FindComponent<LoadSystem>(true)) return {};
            return "it holds a boot loader (LoadSystem), which only the boot scene, scene 0, may hold; "
                   "the scene list names the boot scene as a level";
        });
}

}  // namespace firebrigade
