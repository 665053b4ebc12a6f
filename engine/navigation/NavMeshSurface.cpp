/*
 * Holds nav mesh bake parameters on a component and hands them to the scene's NavigationSystem,
 * which owns the resulting mesh. Bake() copies the fields into a NavMeshBuildSettings and bakes at
 * once, for the whole scene.
 */
#include "engine/navigation/NavMeshSurface.h"

#include "engine/navigation/NavigationSystem.h"

namespace engine {

void NavMeshSurface::Reflect(TypeBuilder& b) {
    b.Field("agentRadius", &NavMeshSurface::agentRadius).With<RangeAttribute>(0.f, 100.f);
    b.Field("agentHeight", &NavMeshSurface::agentHeight).With<RangeAttribute>(0.01f, 1000.f);
    b.Field("agentMaxClimb", &NavMeshSurface::agentMaxClimb).With<RangeAttribute>(0.f, 1000.f);
    b.Field("agentMaxSlope", &NavMeshSurface::agentMaxSlope).With<RangeAttribute>(0.f, 89.9f);
    b.Field("cellSize", &NavMeshSurface::cellSize).With<RangeAttribute>(0.01f, 10.f);
    b.Field("cellHeight", &NavMeshSurface::cellHeight).With<RangeAttribute>(0.01f, 10.f);
    b.Field("minRegionArea", &NavMeshSurface::minRegionArea).With<RangeAttribute>(0.f, 1.0e6f);
}

// Copies the fields unchecked; NavigationSystem::Bake() sanitizes them and logs what it had to
// correct.
NavMeshBuildSettings NavMeshSurface::settings() const {
    NavMeshBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    s.minRegionArea = minRegionArea;
    return s;
}

bool NavMeshSurface::Bake() {
    // For() adds the system if the scene has none. The old mesh is dropped before building, so
    // false leaves the scene without one.
    return NavigationSystem::For(scene()).Bake(settings());
}

// Makes the system before the scene starts, so that it bakes then.
void NavMeshSurface::Awake() {
    NavigationSystem::For(scene());
}

}  // namespace engine
