#pragma once
// A baked nav mesh: the walkable surface as convex polygons, and the queries on it.
// Made by NavMeshBuilder; owned by the scene's NavigationSystem.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

enum class NavMeshPathStatus {
    None,      // no mesh near the start
    Partial,   // the goal is out of reach: the path ends at the reachable point nearest to it
    Complete,  // the path ends at the point of the mesh nearest to the goal
};

class NavMesh {
  public:
    // A point on the mesh and the polygon it lies on (a Detour polygon reference).
    struct Location {
        Vector3 point{0, 0, 0};
        unsigned int polygon = 0;
    };
    static constexpr int kAnyIsland = -1;

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    int polygonCount() const { return polygonCount_; }
    const Vector3& boundsMin() const { return boundsMin_; }
    const Vector3& boundsMax() const { return boundsMax_; }

    // The nearest point of the mesh (of one island of it, if given), however far away: the search
    // starts in a box of `halfExtents` around the point and widens to the whole mesh. Empty only when
    // there is no polygon to find. A point right above or below a polygon counts as on it when within
    // the climb height of it. A point that is not finite has no nearest point; one more than kFarAway
    // outside the mesh's bounds is taken in to that distance first.
    static constexpr float kFarAway = 10000.0f;
    std::optional<Location> Nearest(const Vector3& point,
                                    const Vector3& halfExtents = Vector3(2.0f, 4.0f, 2.0f),
                                    int island = kAnyIsland) const;
    // The nearest point within a box of `halfExtents` around the point, if any.
    std::optional<Location> NearestWithin(const Vector3& point, const Vector3& halfExtents,
                                          int island = kAnyIsland) const;

    // Islands are the parts of the mesh between which there is no walking: one polygon can be reached
    // from another if and only if both are on the same island. -1 for a polygon not on this mesh.
    int IslandOf(unsigned int polygon) const;
    int islandCount() const { return islandCount_; }

    // Corners of the shortest path from the mesh point nearest `from` to the point nearest `to` that
    // can be reached from there, both ends included.
    NavMeshPathStatus CalculatePath(const Vector3& from, const Vector3& to,
                                    std::vector<Vector3>& corners) const;
    // Length of a polyline such as CalculatePath's corners.
    static float PathLength(const std::vector<Vector3>& corners);

    // For the navigation system, which runs Detour's crowd on the same mesh.
    dtNavMesh* detourMesh() const { return mesh_.get(); }
    dtNavMeshQuery* detourQuery() const { return query_.get(); }
    const dtQueryFilter& detourFilter() const { return *filter_; }

  private:
    friend class NavMeshBuilder;
    struct MeshDeleter {
        void operator()(dtNavMesh* m) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };
    NavMesh();
    // Takes a single-tile Detour mesh; false when Detour refuses the tile data (which is then freed).
    bool Init(unsigned char* tileData, int tileDataSize, int polygonCount, const Vector3& bmin,
              const Vector3& bmax);
    void FindIslands();

    std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::unique_ptr<dtQueryFilter> filter_;
    std::vector<int> islands_;  // by polygon index in the tile
    int islandCount_ = 0;
    int polygonCount_ = 0;
    Vector3 boundsMin_{0, 0, 0};
    Vector3 boundsMax_{0, 0, 0};
};

}  // namespace engine
