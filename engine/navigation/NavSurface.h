#pragma once
// Marks a scene as having a nav mesh and holds the settings it is baked with.
//
// The scene's NavigationSystem bakes when the scene starts, from the static colliders of the whole
// scene, with the settings of the scene's first active NavSurface (defaults without one). Bake()
// bakes again at once with this surface's fields and the scene as it is, e.g. after building a scene
// in code.

#include "engine/core/Component.h"
#include "engine/navigation/NavMeshBuildSettings.h"

namespace engine {

class NavSurface final : public Component {
  public:
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float minRegionArea = 2.0f;  // m²

    static void Reflect(TypeBuilder& b);

    NavMeshBuildSettings settings() const;
    // Bakes the scene's nav mesh now; false when no mesh came out of it (the log says why).
    bool Bake();

    void OnCreated();
};

}  // namespace engine
