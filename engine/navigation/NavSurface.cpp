/*
 * Holds the bake settings as reflected fields and hands a copy of them to the scene's
 * NavigationSystem, which does the baking and reports the result.
 */
#include "engine/navigation/NavSurface.h"

#include "engine/core/Reflection.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

void NavSurface::Reflect(TypeBuilder& b) {
    b.Field("agentRadius", &NavSurface::agentRadius).With<RangeAttribute>(0.f, 100.f);
    // The lower limit in NavMeshBuildSettings::Sanitized() is the cell height instead: with
    // cellHeight 0.1, a height of 0.05 lies in this range but is raised to 0.1 there.
    b.Field("agentHeight", &NavSurface::agentHeight).With<RangeAttribute>(0.01f, 1000.f);
    b.Field("agentMaxClimb", &NavSurface::agentMaxClimb).With<RangeAttribute>(0.f, 1000.f);
    b.Field("agentMaxSlope", &NavSurface::agentMaxSlope).With<RangeAttribute>(0.f, 89.9f);
    b.Field("cellSize", &NavSurface::cellSize).With<RangeAttribute>(0.01f, 10.f);
    b.Field("cellHeight", &NavSurface::cellHeight).With<RangeAttribute>(0.01f, 10.f);
    b.Field("minRegionArea", &NavSurface::minRegionArea).With<RangeAttribute>(0.f, 1.0e6f);
}

// Copied field by field: a setting left out here would keep its NavMeshBuildSettings default,
// whatever the component holds.
NavMeshBuildSettings NavSurface::settings() const {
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

bool NavSurface::Bake() {
    return NavigationSystem::For(scene()).Bake(settings());
}

// Makes the system before the scene starts, so that it bakes then.
void NavSurface::OnCreated() {
    NavigationSystem::For(scene());
}

}  // namespace engine
