#include "game/crew/Firemen.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "game/crew/CharacterController.h"
#include "game/flow/SaveLoad.h"

namespace firebrigade {

void Firemen::Reflect(engine::TypeBuilder& b) {
    b.Field("firemen", &Firemen::firemen)
        .Field("spawnPoint", &Firemen::spawnPoint)
        .Field("template", &Firemen::template_)
        .Field("spawnCount", &Firemen::spawnCount);
}

void Firemen::Initialize(const std::vector<engine::Ref<engine::Transform>>& positions,
                         FollowedObject* followedObject, Sound* sound) {
    const int crew = CrewSize(SaveLoad::Load().currentFiremen);
    // A list shorter than the saved crew (slots made elsewhere) must not be read past its end.
    for (int i = 0; i < crew && i < static_cast<int>(positions.size()); ++i)
        AddFireMan(positions[static_cast<size_t>(i)], followedObject, sound);
}

int Firemen::CrewSize(int stored) {
    if (stored > kMaxCrew) {
        // Every level start asks twice (slots, then firemen): one line for each stored number.
        static int said = 0;
        if (said != stored)
            engine::Log::Warning(
                fmt::format("The saved crew of {} firemen is more than a level holds; {} take part "
                            "(the saved number is kept)",
                            stored, kMaxCrew));
        said = stored;
    }
    return std::clamp(stored, 0, kMaxCrew);
}

bool Firemen::CanAddFireMan() const {
    return template_ && template_->object().FindInChildren<CharacterController>(true);
}

CharacterController* Firemen::AddFireMan(engine::Transform* position, FollowedObject* followedObject,
                                         Sound* sound) {
    if (!template_) return nullptr;
    engine::SceneObject* copy = scene().Instantiate(template_->object(), &transform());
    auto* controller = copy->FindInChildren<CharacterController>(true);
    if (!controller) return nullptr;
    controller->Initialize(followedObject, sound);
    copy->transform().SetPosition(spawnPointCount());
    controller->target = position;
    firemen.push_back(controller);
    return controller;
}

engine::Vector3 Firemen::spawnPointCount() {
    spawnCount = spawnCount + 1 > kSpawnPointsUsed - 1 ? 0 : spawnCount + 1;
    const auto index = static_cast<size_t>(spawnCount);
    // Too few spawn points: the crew appears at the spawner itself rather than reading past the list.
    if (index >= spawnPoint.size() || !spawnPoint[index]) return transform().position();
    return spawnPoint[index]->position();
}

}  // namespace firebrigade
