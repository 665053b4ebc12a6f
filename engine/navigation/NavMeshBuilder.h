#pragma once
// Bakes a NavMesh from source geometry: the solids are voxelised, the tops an agent fits on are kept
// and shrunk by its radius, split into regions whose outlines become convex polygons with a height
// detail, and Detour gets those as one tile.

#include <memory>
#include <string>

#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshBuildSettings.h"
#include "engine/navigation/NavMeshSourceGeometry.h"

namespace engine {

class NavMeshBuilder {
  public:
    // Grids above this many voxel columns are not baked (2000 x 2000: a 400 m square at 0.2 m cells);
    // they would take hundreds of megabytes on a phone.
    static constexpr long long kMaxColumns = 4'000'000;

    struct Result {
        std::unique_ptr<NavMesh> mesh;  // null when there is nothing to walk on or the bake failed
        std::string error;              // why there is no mesh
        int gridWidth = 0;              // voxel columns along X and Z
        int gridDepth = 0;
        int polygonCount = 0;
        float milliseconds = 0;
    };

    // `settings` are used as NavMeshBuildSettings::Sanitized() gives them.
    static Result Build(const NavMeshSourceGeometry& geometry, const NavMeshBuildSettings& settings);
};

}  // namespace engine
