#include "game/crew/Firemen.h"

#include "engine/core/Scene.h"
#include "game/crew/CharacterController.h"
#include "game/flow/SaveLoad.h"

void Firemen::Reflect(engine::TypeBuilder& b) {
    b.Field("firemen", &Firemen::firemen)
        .Field("spawnPoint", &Firemen::spawnPoint)
        .Field("template", &Firemen::template_)
        .Field("spawnCount", &Firemen::spawnCount);
}

void Firemen::Initialize(const std::vector<engine::Ref<engine::Transform>>& positions,
                         FollowedObject* followedObject, Sound* sound) {
    const int crew = SaveLoad::Load().currentFiremen;
    // A list shorter than the saved crew (slots made elsewhere) must not be read past its end.
    for (int i = 0; i < crew && i < static_cast<int>(positions.size()); ++i)
        AddFireMan(positions[static_cast<size_t>(i)], followedObject, sound);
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
