#pragma once
// Gravity and the layer collision matrix of a physics world, read from content/physics.json:
//
//   { "gravity": [0, -9.81, 0], "ignoreLayerPairs": [[6, 12], [12, 12]] }
//
// Both keys are optional; layers collide unless a pair is listed. A world takes its settings when
// it is made (the first time a body or collider of its scene needs it).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/core/JsonFwd.h"
#include "engine/core/Math.h"

namespace engine {

struct PhysicsSettings {
    static constexpr int kLayerCount = 32;

    Vector3 gravity{0, -9.81f, 0};
    // Bit b of collisionMask[a]: layers a and b collide. Kept symmetric.
    std::array<uint32_t, kLayerCount> collisionMask = AllCollide();

    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);  // layers outside 0..31 are ignored

    // Throws ContentError naming `where` for malformed JSON content.
    static PhysicsSettings FromJson(const Json& json, const std::string& where);
    // A missing file gives the defaults; a malformed one is logged as an error and gives the defaults.
    static PhysicsSettings Load(const std::filesystem::path& file);

    // What new worlds use: the override when one is set, else <content>/physics.json.
    static PhysicsSettings ForNewWorld();
    // Tests set their own settings here; nullopt goes back to the content file.
    static void SetOverride(std::optional<PhysicsSettings> settings);

  private:
    static std::array<uint32_t, kLayerCount> AllCollide();
};

}  // namespace engine
