#include "engine/navigation/NavMesh.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

namespace engine {
namespace {

// Search nodes of one query: enough for paths across a level of a few thousand polygons.
constexpr int kMaxQueryNodes = 4096;
constexpr int kMaxPathPolygons = 512;

}  // namespace

void NavMesh::MeshDeleter::operator()(dtNavMesh* m) const {
    dtFreeNavMesh(m);
}
void NavMesh::QueryDeleter::operator()(dtNavMeshQuery* q) const {
    dtFreeNavMeshQuery(q);
}

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {}
NavMesh::~NavMesh() = default;

bool NavMesh::Init(unsigned char* tileData, int tileDataSize, int polygonCount, const Vector3& bmin,
                   const Vector3& bmax) {
    mesh_.reset(dtAllocNavMesh());
    // With DT_TILE_FREE_DATA the mesh owns the data once the tile is in, and only then.
    if (!mesh_ || dtStatusFailed(mesh_->init(tileData, tileDataSize, DT_TILE_FREE_DATA))) {
        dtFree(tileData);
        mesh_.reset();
        return false;
    }
    query_.reset(dtAllocNavMeshQuery());
    if (!query_ || dtStatusFailed(query_->init(mesh_.get(), kMaxQueryNodes))) return false;
    polygonCount_ = polygonCount;
    boundsMin_ = bmin;
    boundsMax_ = bmax;
    return true;
}

std::optional<NavMesh::Location> NavMesh::NearestWithin(const Vector3& point,
                                                        const Vector3& halfExtents) const {
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query_->findNearestPoly(&point.x, &halfExtents.x, filter_.get(), &ref, nearest)) ||
        !ref)
        return std::nullopt;
    return Location{Vector3(nearest[0], nearest[1], nearest[2]), ref};
}

std::optional<NavMesh::Location> NavMesh::Nearest(const Vector3& point, const Vector3& halfExtents) const {
    if (auto near = NearestWithin(point, halfExtents)) return near;
    // A box around the point that holds the whole mesh.
    const Vector3 centre = (boundsMin_ + boundsMax_) * 0.5f;
    const Vector3 all = glm::abs(point - centre) + (boundsMax_ - boundsMin_) * 0.5f + Vector3(1.0f);
    return NearestWithin(point, all);
}

NavMeshPathStatus NavMesh::CalculatePath(const Vector3& from, const Vector3& to,
                                         std::vector<Vector3>& corners) const {
    corners.clear();
    const auto start = Nearest(from);
    const auto goal = Nearest(to);
    if (!start || !goal) return NavMeshPathStatus::None;

    dtPolyRef path[kMaxPathPolygons];
    int count = 0;
    const dtStatus found = query_->findPath(start->polygon, goal->polygon, &start->point.x, &goal->point.x,
                                            filter_.get(), path, &count, kMaxPathPolygons);
    if (dtStatusFailed(found) || count == 0) return NavMeshPathStatus::None;
    // The search ends on the polygon it got closest to the goal when it could not reach it.
    const bool partial = path[count - 1] != goal->polygon;
    Vector3 end = goal->point;
    if (partial) query_->closestPointOnPoly(path[count - 1], &goal->point.x, &end.x, nullptr);

    float straight[kMaxPathPolygons * 3];
    int cornerCount = 0;
    if (dtStatusFailed(query_->findStraightPath(&start->point.x, &end.x, path, count, straight, nullptr,
                                                nullptr, &cornerCount, kMaxPathPolygons)))
        return NavMeshPathStatus::None;
    for (int i = 0; i < cornerCount; ++i)
        corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

float NavMesh::PathLength(const std::vector<Vector3>& corners) {
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i)
        length += glm::length(corners[i] - corners[i - 1]);
    return length;
}

}  // namespace engine
