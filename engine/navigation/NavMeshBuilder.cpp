/*
 * Runs Recast's bake stages in a fixed order, each one fed by the result of the one before, and
 * gives the final polygons to Detour as a single tile. Build turns the settings from metres into
 * cells and refuses oversized grids before allocating them. FillSolids then closes the insides of
 * the solids between rasterising and filtering. Each return goes through one lambda that stamps
 * the error and the time, and smart pointers free the Recast objects on an early exit.
 */
#include "engine/navigation/NavMeshBuilder.h"

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace engine {
namespace {

// Recast's messages, kept so that a failed bake can say why.
class BakeContext final : public rcContext {
  public:
    // Logging has to be on for doLog to be called. Recast's own timers are off, as Build times the
    // whole bake itself.
    BakeContext() : rcContext(true) { enableTimer(false); }
    std::string errors;

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        // A negative length would turn into a huge size_t, so it is cut to zero first.
        errors.append(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

// The free function is a template argument, so the deleter carries no state and the aliases below
// can be built from a bare pointer.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// The one polygon flag: walkable. Detour's default filter accepts any polygon with a flag set.
constexpr unsigned short kWalkFlag = 1;

// Voxelising only the surfaces leaves a solid hollow: the floor under a house would look like a room
// with a ceiling, an island that agents could be snapped into. This fills every solid's columns
// from its bottom to its top. The top stays a little below the surface's own voxel, so when the two
// merge the surface decides whether the top is walkable.
void FillSolids(rcContext& ctx, const NavMeshSourceGeometry& geometry, rcHeightfield& hf, int flagMergeThr) {
    const std::vector<float>& v = geometry.vertices();
    const std::vector<int>& t = geometry.triangles();
    const float cs = hf.cs, ch = hf.ch;
    std::vector<float> lo, hi;
    auto vertex = [&](int triangle, int corner) {
        const size_t i = static_cast<size_t>(t[static_cast<size_t>(triangle * 3 + corner)]) * 3;
        return Vector3(v[i], v[i + 1], v[i + 2]);
    };
    // Columns whose centres lie in [min, max] along one axis.
    auto columns = [cs](float min, float max, float origin, int count, int& first, int& last) {
        // Column i has its centre at origin + (i + 0.5) * cs, solved here for i. With cs 0.2 and
        // origin 0, the range 0.25 to 0.75 gives ceil(0.75) = 1 and floor(3.25) = 3, whose centres
        // are 0.3 and 0.7. A range that falls between two centres gives first > last, hence false.
        first = std::max(0, static_cast<int>(std::ceil((min - origin) / cs - 0.5f)));
        last = std::min(count - 1, static_cast<int>(std::floor((max - origin) / cs - 0.5f)));
        return first <= last;
    };
    for (const NavMeshSourceGeometry::Solid& solid : geometry.solids()) {
        Vector3 min(std::numeric_limits<float>::max()), max(-std::numeric_limits<float>::max());
        for (int tri = solid.firstTriangle; tri < solid.firstTriangle + solid.triangleCount; ++tri)
            for (int k = 0; k < 3; ++k) {
                min = glm::min(min, vertex(tri, k));
                max = glm::max(max, vertex(tri, k));
            }
        int x0, x1, z0, z1;
        if (!columns(min.x, max.x, hf.bmin[0], hf.width, x0, x1) ||
            !columns(min.z, max.z, hf.bmin[2], hf.height, z0, z1))
            continue;
        const int nx = x1 - x0 + 1;
        // The inverted start values mark a column that no triangle has covered: lo stays above hi,
        // and the fill loop skips it.
        lo.assign(static_cast<size_t>(nx * (z1 - z0 + 1)), std::numeric_limits<float>::max());
        hi.assign(lo.size(), -std::numeric_limits<float>::max());
        // Every column centre under a triangle gets that triangle's height there; the lowest and
        // highest of a convex solid are its bottom and top.
        for (int tri = solid.firstTriangle; tri < solid.firstTriangle + solid.triangleCount; ++tri) {
            const Vector3 a = vertex(tri, 0), b = vertex(tri, 1), c = vertex(tri, 2);
            const float e1x = b.x - a.x, e1z = b.z - a.z, e2x = c.x - a.x, e2z = c.z - a.z;
            // Twice the signed area of the triangle seen from above. Its sign cancels out in the
            // weights below, so upward and downward faces both work.
            const float det = e1x * e2z - e2x * e1z;
            if (std::abs(det) < 1e-9f) continue;  // seen edge-on from above
            int tx0, tx1, tz0, tz1;
            if (!columns(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), hf.bmin[0], hf.width, tx0,
                         tx1) ||
                !columns(std::min({a.z, b.z, c.z}), std::max({a.z, b.z, c.z}), hf.bmin[2], hf.height, tz0,
                         tz1))
                continue;
            for (int z = std::max(tz0, z0); z <= std::min(tz1, z1); ++z)
                for (int x = std::max(tx0, x0); x <= std::min(tx1, x1); ++x) {
                    const float qx = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs - a.x;
                    const float qz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs - a.z;
                    // Weights of corners b and c at the column centre; a has the rest. For a (0,
                    // 0), b (1, 0), c (0, 1) in XZ and an offset of (0.25, 0.5), wb is 0.25, wc
                    // 0.5 and a's weight 0.25. A negative weight means the centre is outside.
                    const float wb = (qx * e2z - e2x * qz) / det;
                    const float wc = (e1x * qz - qx * e1z) / det;
                    // A little slack, so that rounding cannot make both triangles miss a centre on
                    // their shared edge and leave a hole in the solid.
                    constexpr float kEdge = -1e-5f;
                    if (wb < kEdge || wc < kEdge || 1.0f - wb - wc < kEdge) continue;
                    const float y = a.y + wb * (b.y - a.y) + wc * (c.y - a.y);
                    const size_t i = static_cast<size_t>((z - z0) * nx + (x - x0));
                    lo[i] = std::min(lo[i], y);
                    hi[i] = std::max(hi[i], y);
                }
        }
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const size_t i = static_cast<size_t>((z - z0) * nx + (x - x0));
                if (lo[i] >= hi[i]) continue;
                // The bottom rounds down and the top to the nearest cell. With ch 0.1, a solid
                // from 0.52 to 1.04 above the grid's floor fills cells 5 up to 10, while its
                // rasterised top reaches 11. The clamps keep both within what a span can store.
                const int smin = std::clamp(static_cast<int>(std::floor((lo[i] - hf.bmin[1]) / ch)), 0,
                                            RC_SPAN_MAX_HEIGHT);
                const int smax = std::clamp(static_cast<int>(std::round((hi[i] - hf.bmin[1]) / ch)), 0,
                                            RC_SPAN_MAX_HEIGHT);
                if (smax <= smin) continue;  // thinner than a voxel: its surfaces already cover it
                // When spans merge with tops within flagMergeThr, Recast keeps the larger area id.
                // RC_NULL_AREA is zero, so the fill never overrides a walkable surface there.
                rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin),
                          static_cast<unsigned short>(smax), RC_NULL_AREA, flagMergeThr);
            }
    }
}

}  // namespace

NavMeshBuilder::Result NavMeshBuilder::Build(const NavMeshSourceGeometry& geometry,
                                             const NavMeshBuildSettings& settings) {
    const auto started = std::chrono::steady_clock::now();
    Result result;
    // Moves the result out, so it may run only once, as the last act of a path. An empty error
    // means success.
    auto finish = [&](std::string error) {
        result.error = std::move(error);
        result.milliseconds =
            std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
        return std::move(result);
    };
    if (geometry.empty()) return finish("the scene has no static colliders to walk on");

    // The clamped cell sizes are never zero, which the divisions below rely on.
    const NavMeshBuildSettings s = settings.Sanitized();
    Vector3 bmin, bmax;
    geometry.Bounds(bmin, bmax);
    // One cell of room around the geometry, so the outermost columns are whole.
    bmin -= Vector3(s.cellSize, 0, s.cellSize);
    bmax += Vector3(s.cellSize, 0, s.cellSize);
    // A voxel's top is the next cell boundary above the surface in it, so the mesh floats up to a
    // cell height above the ground. With the boundaries just below whole multiples of the cell height
    // in world space, floors at such heights (y = 0 first of all) get a mesh a hundredth of a cell
    // above them.
    bmin.y = s.cellHeight * (std::floor(bmin.y / s.cellHeight) - 1) + s.cellHeight * 0.01f;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the grid never assumes a smaller or
    // nimbler agent than asked for. The defaults give 20 cells of height, 4 of climb and 3 of
    // radius, the last being 0.6 m for an agent of 0.5 m. Recast needs at least 3 cells of height.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    cfg.maxSimplificationError = 1.3f;
    // Square metres become cells: 2 at a cell size of 0.2 is about 50. The merge size below is a
    // fixed 400 cells, so the area it covers changes with the cell size, 16 square metres at 0.2.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    // Unlike the cell counts above, the two detail values are in world units.
    cfg.detailSampleDist = s.cellSize * 6;
    cfg.detailSampleMaxError = s.cellHeight;
    rcVcopy(cfg.bmin, &bmin.x);
    rcVcopy(cfg.bmax, &bmax.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    result.gridWidth = cfg.width;
    // Recast calls the grid's extent along Z its height.
    result.gridDepth = cfg.height;
    // Widened before multiplying, as the product of two large ints could overflow.
    const long long columns = static_cast<long long>(cfg.width) * cfg.height;
    if (columns > kMaxColumns)
        return finish(
            fmt::format("the area of {:.0f} x {:.0f} m needs {} voxel columns at a cell size of {} m, "
                        "more than the {} that are baked; raise cellSize",
                        bmax.x - bmin.x, bmax.z - bmin.z, columns, s.cellSize, kMaxColumns));

    BakeContext ctx;
    auto failed = [&](const char* step) {
        return finish(ctx.errors.empty() ? fmt::format("{} failed", step)
                                         : fmt::format("{} failed: {}", step, ctx.errors));
    };

    Heightfield hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return failed("making the voxel grid");
    const std::vector<float>& verts = geometry.vertices();
    const std::vector<int>& tris = geometry.triangles();
    // Marking only touches triangles that are flat enough and face up, so the rest must start as
    // not walkable. This depends on the outward winding of the source triangles.
    std::vector<unsigned char> areas(static_cast<size_t>(geometry.triangleCount()), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), geometry.vertexCount(), tris.data(),
                            geometry.triangleCount(), areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), geometry.vertexCount(), tris.data(), areas.data(),
                              geometry.triangleCount(), *hf, cfg.walkableClimb))
        return failed("voxelising the colliders");
    // Must come before the filters, which judge walkability by the gaps between spans and would
    // take a hollow inside for open room.
    FillSolids(ctx, geometry, *hf, cfg.walkableClimb);
    // This filter makes some low obstacles walkable again, so it runs before the two that take
    // walkability away; afterwards it could undo their work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return failed("compacting the voxel grid");
    // The compact grid holds its own copy, so the first one is freed early to keep peak memory
    // down.
    hf.reset();
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return failed("keeping the agent radius off walls");
    // Regions are grown from the distance field, so it has to be built first. The border size is 0
    // because a single tile has no neighbours to overlap.
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return failed("splitting the walkable area into regions");

    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return failed("tracing the region outlines");
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return failed("making polygons");
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return failed("sampling the polygons' heights");
    // An empty mesh passes the steps above without an error. Caught here, it gets a fitting
    // message instead of the tile size one below.
    if (pmesh->npolys == 0) return finish("nothing in the scene is walkable for an agent of these settings");

    // Recast leaves the flags for the caller to fill. Left at zero, the query filter would reject
    // every polygon.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
    // The params only borrow the arrays of pmesh and dmesh, so both must outlive
    // dtCreateNavMeshData, which copies them into the tile.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes the agent's size in metres, so these are the settings themselves and not the
    // rounded cell counts.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    // Detour indexes a tile's corners with 16 bits, so a very detailed mesh can fail here even
    // when its grid was within kMaxColumns.
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return finish(
            fmt::format("the {} polygons with {} corners do not fit one nav mesh tile; raise cellSize",
                        pmesh->npolys, pmesh->nverts));
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not.
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    // Init takes over the tile data, also when it fails, so nothing is freed here.
    if (!mesh->Init(data, dataSize, pmesh->npolys, Vector3(pmesh->bmin[0], pmesh->bmin[1], pmesh->bmin[2]),
                    Vector3(pmesh->bmax[0], pmesh->bmax[1], pmesh->bmax[2])))
        return finish("the nav mesh could not be set up");
    result.mesh = std::move(mesh);
    result.polygonCount = pmesh->npolys;
    return finish("");
}

}  // namespace engine
