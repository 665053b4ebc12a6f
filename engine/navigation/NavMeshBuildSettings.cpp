#include "engine/navigation/NavMeshBuildSettings.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace engine {
namespace {

// Clamps one field into [lo, hi]; a value that was outside (or not a number) is noted.
void Fit(float& value, float lo, float hi, const char* name, std::string* problems) {
    const float fitted = std::isnan(value) ? lo : std::clamp(value, lo, hi);
    if (fitted == value) return;
    if (problems)
        *problems += fmt::format("{} {} is outside [{}, {}]; using {}\n", name, value, lo, hi, fitted);
    value = fitted;
}

}  // namespace

NavMeshBuildSettings NavMeshBuildSettings::Sanitized(std::string* problems) const {
    NavMeshBuildSettings s = *this;
    // Below a centimetre the grids of even a small level run into the hundreds of millions of cells.
    Fit(s.cellSize, 0.01f, 10.0f, "cellSize", problems);
    Fit(s.cellHeight, 0.01f, 10.0f, "cellHeight", problems);
    Fit(s.agentRadius, 0.0f, 100.0f, "agentRadius", problems);
    Fit(s.agentHeight, s.cellHeight, 1000.0f, "agentHeight", problems);
    Fit(s.agentMaxClimb, 0.0f, 1000.0f, "agentMaxClimb", problems);
    // A vertical surface is never walkable, so 90 degrees and above mean the same as just below.
    Fit(s.agentMaxSlope, 0.0f, 89.9f, "agentMaxSlope", problems);
    Fit(s.minRegionArea, 0.0f, 1.0e6f, "minRegionArea", problems);
    return s;
}

}  // namespace engine
