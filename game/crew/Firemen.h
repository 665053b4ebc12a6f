#pragma once
// The crew spawner. Every fireman is a copy of the template made under this object, so switching this
// object off hides the whole crew. New firemen appear at the four spawn points in turn.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

class CharacterController;
class FollowedObject;
class Sound;

class Firemen : public engine::Component {
  public:
    static constexpr int kSpawnPointsUsed = 4;

    std::vector<engine::Ref<CharacterController>> firemen;
    std::vector<engine::Ref<engine::Transform>> spawnPoint;
    engine::Ref<engine::Transform> template_;  // "template" in content files
    int spawnCount = -1;

    static void Reflect(engine::TypeBuilder& b);

    int count() const { return static_cast<int>(firemen.size()); }

    // One fireman for each of the first `currentFiremen` slots.
    void Initialize(const std::vector<engine::Ref<engine::Transform>>& positions,
                    FollowedObject* followedObject, Sound* sound);
    // Null when there is no template or it holds no CharacterController.
    CharacterController* AddFireMan(engine::Transform* position, FollowedObject* followedObject,
                                    Sound* sound);
    // The world position of the next spawn point; advances spawnCount.
    engine::Vector3 spawnPointCount();
};
