#include "engine/navigation/NavMesh.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

// Search nodes of one query: enough for paths across a level of a few thousand polygons.
constexpr int kMaxQueryNodes = 4096;
constexpr int kMaxPathPolygons = 512;
const Vector3 kFirstSearch(2.0f, 4.0f, 2.0f);

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The nearest point over the polygons a box touches, of one island or of all. Measured as Detour's own
// nearest-polygon search measures: a point over or under a polygon within the climb height is on it.
class NearestOnIsland final : public dtPolyQuery {
  public:
    NearestOnIsland(const dtNavMeshQuery& query, const std::vector<int>& islands, int island,
                    const float* point)
        : query_(query), islands_(islands), island_(island), point_(point) {}

    void process(const dtMeshTile* tile, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            if (island_ != NavMesh::kAnyIsland) {
                const size_t index = static_cast<size_t>(polys[i] - tile->polys);
                if (index >= islands_.size() || islands_[index] != island_) continue;
            }
            float closest[3];
            bool over = false;
            query_.closestPointOnPoly(refs[i], point_, closest, &over);
            float diff[3];
            dtVsub(diff, point_, closest);
            float d = dtVlenSqr(diff);
            if (over) {
                const float dy = std::abs(diff[1]) - tile->header->walkableClimb;
                d = dy > 0 ? dy * dy : 0;
            }
            if (d < best_) {
                best_ = d;
                ref_ = refs[i];
                dtVcopy(nearest_, closest);
            }
        }
    }
    dtPolyRef ref() const { return ref_; }
    const float* nearest() const { return nearest_; }

  private:
    const dtNavMeshQuery& query_;
    const std::vector<int>& islands_;
    const int island_;
    const float* point_;
    float best_ = std::numeric_limits<float>::max();
    dtPolyRef ref_ = 0;
    float nearest_[3] = {0, 0, 0};
};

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
    const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh_).getTile(0);
    if (!tile || !tile->header) return false;
    polygonCount_ = polygonCount;
    boundsMin_ = bmin;
    boundsMax_ = bmax;
    FindIslands();
    return true;
}

// Flood fill over the polygons' links. The mesh is one tile, so every link stays in it.
void NavMesh::FindIslands() {
    const dtNavMesh& mesh = *mesh_;
    const dtMeshTile* tile = mesh.getTile(0);
    islands_.assign(static_cast<size_t>(tile->header->polyCount), -1);
    islandCount_ = 0;
    std::vector<unsigned int> open;
    for (size_t first = 0; first < islands_.size(); ++first) {
        if (islands_[first] >= 0) continue;
        islands_[first] = islandCount_;
        open.assign(1, static_cast<unsigned int>(first));
        while (!open.empty()) {
            const dtPoly& poly = tile->polys[open.back()];
            open.pop_back();
            for (unsigned int l = poly.firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
                const unsigned int next = mesh.decodePolyIdPoly(tile->links[l].ref);
                if (next < islands_.size() && islands_[next] < 0) {
                    islands_[next] = islandCount_;
                    open.push_back(next);
                }
            }
        }
        ++islandCount_;
    }
}

int NavMesh::IslandOf(unsigned int polygon) const {
    if (!polygon || !mesh_->isValidPolyRef(polygon)) return -1;
    const unsigned int index = mesh_->decodePolyIdPoly(polygon);
    return index < islands_.size() ? islands_[index] : -1;
}

std::optional<NavMesh::Location> NavMesh::NearestWithin(const Vector3& point, const Vector3& halfExtents,
                                                        int island) const {
    if (!Finite(point) || !Finite(halfExtents)) return std::nullopt;
    // Detour's distances overflow for points very far away, and it visits every tile cell a box covers,
    // whether the mesh reaches there or not: a far point is taken in to kFarAway of the mesh's bounds,
    // and the box is cut to the part over the mesh, the only part that can hold polygons.
    const Vector3 near = glm::clamp(point, boundsMin_ - Vector3(kFarAway), boundsMax_ + Vector3(kFarAway));
    const Vector3 margin(1.0f);
    const Vector3 lo = glm::max(near - halfExtents, boundsMin_ - margin);
    const Vector3 hi = glm::min(near + halfExtents, boundsMax_ + margin);
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return std::nullopt;
    const Vector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    NearestOnIsland search(*query_, islands_, island, &near.x);
    if (dtStatusFailed(query_->queryPolygons(&centre.x, &half.x, filter_.get(), &search)) || !search.ref())
        return std::nullopt;
    const float* p = search.nearest();
    return Location{Vector3(p[0], p[1], p[2]), search.ref()};
}

std::optional<NavMesh::Location> NavMesh::Nearest(const Vector3& point, const Vector3& halfExtents,
                                                  int island) const {
    if (!Finite(point)) return std::nullopt;
    if (auto near = NearestWithin(point, halfExtents, island)) return near;
    // A box around the point that holds the whole mesh.
    const Vector3 centre = (boundsMin_ + boundsMax_) * 0.5f;
    const Vector3 near = glm::clamp(point, boundsMin_ - Vector3(kFarAway), boundsMax_ + Vector3(kFarAway));
    const Vector3 all = glm::abs(near - centre) + (boundsMax_ - boundsMin_) * 0.5f + Vector3(1.0f);
    return NearestWithin(near, all, island);
}

NavMeshPathStatus NavMesh::CalculatePath(const Vector3& from, const Vector3& to,
                                         std::vector<Vector3>& corners) const {
    corners.clear();
    const auto start = Nearest(from);
    if (!start) return NavMeshPathStatus::None;
    const int island = IslandOf(start->polygon);
    const auto anywhere = Nearest(to);
    const auto goal = Nearest(to, kFirstSearch, island);
    if (!anywhere || !goal) return NavMeshPathStatus::None;

    dtPolyRef path[kMaxPathPolygons];
    int count = 0;
    const dtStatus found = query_->findPath(start->polygon, goal->polygon, &start->point.x, &goal->point.x,
                                            filter_.get(), path, &count, kMaxPathPolygons);
    if (dtStatusFailed(found) || count == 0) return NavMeshPathStatus::None;
    // A path longer than the buffer ends early, on the polygon it got closest to the goal.
    const bool cut = path[count - 1] != goal->polygon;
    Vector3 end = goal->point;
    if (cut) query_->closestPointOnPoly(path[count - 1], &goal->point.x, &end.x, nullptr);

    float straight[kMaxPathPolygons * 3];
    int cornerCount = 0;
    if (dtStatusFailed(query_->findStraightPath(&start->point.x, &end.x, path, count, straight, nullptr,
                                                nullptr, &cornerCount, kMaxPathPolygons)))
        return NavMeshPathStatus::None;
    for (int i = 0; i < cornerCount; ++i)
        corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    const bool reachable = IslandOf(anywhere->polygon) == island;
    return reachable && !cut ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
}

float NavMesh::PathLength(const std::vector<Vector3>& corners) {
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i)
        length += glm::length(corners[i] - corners[i - 1]);
    return length;
}

}  // namespace engine
