#pragma once
// The crew spawner. Every fireman is a copy of the template made under this object, so switching this
// object off hides the whole crew. New firemen appear at the four spawn points in turn.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace firebrigade {

class CharacterController;
class FollowedObject;
class Sound;

class Firemen : public engine::Component {
  public:
    static constexpr int kSpawnPointsUsed = 4;
    // The most firemen a level holds. The stored crew size has no checksum: one flipped bit can make it
    // 65,539, and a level would spawn firemen until memory runs out, at every launch.
    static constexpr int kMaxCrew = 50;

    std::vector<engine::Ref<CharacterController>> firemen;
    std::vector<engine::Ref<engine::Transform>> spawnPoint;
    engine::Ref<engine::Transform> template_;  // "template" in content files
    int spawnCount = -1;

    static void Reflect(engine::TypeBuilder& b);

    int count() const { return static_cast<int>(firemen.size()); }

    // How many firemen a level makes for a stored crew size: the size itself, at least 0 and at most
    // kMaxCrew. A size above the bound is logged once per run (for each such size); the stored number is
    // left alone.
    static int CrewSize(int stored);
    // Whether AddFireMan would make a fireman: a template with a CharacterController in it.
    bool CanAddFireMan() const;

    // One fireman for each of the first CrewSize(currentFiremen) slots.
    void Initialize(const std::vector<engine::Ref<engine::Transform>>& positions,
                    FollowedObject* followedObject, Sound* sound);
    // Null when there is no template or it holds no CharacterController.
    CharacterController* AddFireMan(engine::Transform* position, FollowedObject* followedObject,
                                    Sound* sound);
    // The world position of the next spawn point; advances spawnCount.
    engine::Vector3 spawnPointCount();
};

}  // namespace firebrigade
