/*
 * Builds the vertex and index data of the primitive shapes, all centred on the origin. BuildWith
 * picks the helpers for a shape; they add vertices through AddVertex and faces through
 * AddTriangle, which takes the winding from the normals, so a helper must give outward normals but
 * may list corners in either direction. ComputeBounds runs last, over the finished positions.
 * Primitive and CoarsePrimitive each build a whole set on first use and then hand out references
 * into it.
 */
#include "engine/render/MeshData.h"

#include <array>
#include <cmath>

namespace engine::render {
namespace {

// Round meshes: segments around the Y axis, rings from pole to pole of a sphere.
struct Detail {
    int segments;
    int rings;
};
constexpr Detail kFull{20, 10};
// For the shadow map: a silhouette this coarse is not told apart in a soft-edged shadow, for a
// fifth of the vertex work.
constexpr Detail kCoarse{8, 4};

void AddBox(MeshData& m) {
    // One quad per face with its own normal: 24 vertices.
    const std::array<Vector3, 6> normals = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                            Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
    for (const Vector3& n : normals) {
        // u is an axis at right angles to n, so v is a unit vector too and u × v = n. For n = (1,
        // 0, 0): u = (0, 1, 0), v = (0, 0, 1), and the corners run from (0.5, -0.5, -0.5) to (0.5,
        // 0.5, 0.5).
        const Vector3 u = std::fabs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        const Vector3 v = glm::cross(n, u);
        const Vector3 c = n * 0.5f;
        const uint16_t a = m.AddVertex(c - u * 0.5f - v * 0.5f, n);
        const uint16_t b = m.AddVertex(c + u * 0.5f - v * 0.5f, n);
        const uint16_t d = m.AddVertex(c + u * 0.5f + v * 0.5f, n);
        const uint16_t e = m.AddVertex(c - u * 0.5f + v * 0.5f, n);
        m.AddQuad(a, b, d, e);
    }
}

Vector3 Around(int segment, int segments, float radius, float y) {
    const float a = static_cast<float>(segment) * 2.0f * math::kPi / static_cast<float>(segments);
    return {radius * std::cos(a), y, radius * std::sin(a)};
}

// A band of quads between two rings of the same segment count; normals given per ring.
void AddBand(MeshData& m, int segments, float r0, float y0, float r1, float y1, float ny0, float ny1) {
    std::vector<uint16_t> lower, upper;
    // One column more than there are segments (21 for 20), the last at angle 2π on top of the
    // first, so the quads below can use i + 1 without wrapping round.
    for (int s = 0; s <= segments; ++s) {
        const Vector3 p0 = Around(s, segments, r0, y0), p1 = Around(s, segments, r1, y1);
        const Vector3 radial = glm::normalize(Around(s, segments, 1.0f, 0.0f));
        // The horizontal part of a unit normal: ny = 0 gives 1, ny = ±1 gives 0. The max keeps
        // rounding from handing sqrt a negative number.
        const float side0 = std::sqrt(std::max(0.0f, 1.0f - ny0 * ny0));
        const float side1 = std::sqrt(std::max(0.0f, 1.0f - ny1 * ny1));
        lower.push_back(m.AddVertex(p0, radial * side0 + Vector3(0, ny0, 0)));
        upper.push_back(m.AddVertex(p1, radial * side1 + Vector3(0, ny1, 0)));
    }
    for (int s = 0; s < segments; ++s) {
        const auto i = static_cast<size_t>(s);
        // Degenerate triangles at a pole (radius 0) are skipped by AddTriangle.
        m.AddQuad(lower[i], lower[i + 1], upper[i + 1], upper[i]);
    }
}

void AddDisc(MeshData& m, int segments, float radius, float y, float ny) {
    const uint16_t centre = m.AddVertex({0, y, 0}, {0, ny, 0});
    std::vector<uint16_t> rim;
    for (int s = 0; s <= segments; ++s)
        rim.push_back(m.AddVertex(Around(s, segments, radius, y), {0, ny, 0}));
    for (int s = 0; s < segments; ++s)
        m.AddTriangle(centre, rim[static_cast<size_t>(s)], rim[static_cast<size_t>(s) + 1]);
}

// Rings of a sphere of `radius` from latitude `from` to `to` (radians, -π/2 south pole), shifted by
// `yOffset`; the capsule uses two halves of it.
void AddSphereRings(MeshData& m, int segments, float radius, float from, float to, int rings, float yOffset) {
    // The y of a normal is the sine of the latitude, whatever yOffset is. Neighbouring bands
    // compute their common ring alike, so no gap opens, but each stores it: a full sphere has 10 ×
    // 2 × 21 = 420 vertices.
    for (int r = 0; r < rings; ++r) {
        const float a0 = from + (to - from) * static_cast<float>(r) / static_cast<float>(rings);
        const float a1 = from + (to - from) * static_cast<float>(r + 1) / static_cast<float>(rings);
        AddBand(m, segments, radius * std::cos(a0), yOffset + radius * std::sin(a0), radius * std::cos(a1),
                yOffset + radius * std::sin(a1), std::sin(a0), std::sin(a1));
    }
}

void AddCone(MeshData& m, int segments) {
    // The side normal leans up by the slope: the cone is as high (1) as its base is wide (1).
    const float slope = 0.5f;  // radius / height
    // 1 / √5 ≈ 0.447, which leaves 0.894 sideways: at right angles to the side, which runs 0.5
    // inwards for 1 up.
    const float ny = slope / std::sqrt(1.0f + slope * slope);
    AddBand(m, segments, 0.5f, -0.5f, 0.0f, 0.5f, ny, ny);
    AddDisc(m, segments, 0.5f, -0.5f, -1.0f);
}

// u × v may point against the normal, as it does for both the plane and the quad; AddTriangle then
// turns the triangles.
void AddFlat(MeshData& m, const Vector3& normal, const Vector3& u, const Vector3& v) {
    const uint16_t a = m.AddVertex(-u * 0.5f - v * 0.5f, normal);
    const uint16_t b = m.AddVertex(u * 0.5f - v * 0.5f, normal);
    const uint16_t c = m.AddVertex(u * 0.5f + v * 0.5f, normal);
    const uint16_t d = m.AddVertex(-u * 0.5f + v * 0.5f, normal);
    m.AddQuad(a, b, c, d);
}

}  // namespace

// Indices have 16 bits, so a mesh can hold 65536 vertices before they wrap. The normal must not be
// zero, since it is normalised here.
uint16_t MeshData::AddVertex(const Vector3& position, const Vector3& normal) {
    positions.push_back(position);
    normals.push_back(glm::normalize(normal));
    return static_cast<uint16_t>(positions.size() - 1);
}

void MeshData::AddTriangle(uint16_t a, uint16_t b, uint16_t c) {
    const Vector3 cross = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The limit is above zero because the cosine of a float π/2 is not exactly 0, which leaves a
    // pole ring a tiny radius instead of a single point.
    if (glm::dot(cross, cross) < 1e-14f) return;
    const Vector3 n = normals[a] + normals[b] + normals[c];
    if (glm::dot(cross, n) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

// The corners go round the quad in order. Each half is tested alone, so a quad with one side
// shrunk to a point still yields one triangle.
void MeshData::AddQuad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void MeshData::ComputeBounds() {
    if (positions.empty()) return;
    Vector3 lo = positions[0], hi = positions[0];
    for (const Vector3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The middle of the bounding box, then the distance to the furthest vertex: the box mesh gets
    // √0.75 ≈ 0.866.
    boundsCenter = (lo + hi) * 0.5f;
    boundsRadius = 0;
    for (const Vector3& p : positions)
        boundsRadius = std::max(boundsRadius, glm::length(p - boundsCenter));
}

namespace {

MeshData BuildWith(PrimitiveMesh kind, Detail detail) {
    MeshData m;
    constexpr float kHalfPi = math::kPi * 0.5f;
    const int n = detail.segments, rings = detail.rings;
    switch (kind) {
        case PrimitiveMesh::Box:
            AddBox(m);
            break;
        case PrimitiveMesh::Sphere:
            AddSphereRings(m, n, 0.5f, -kHalfPi, kHalfPi, rings, 0.0f);
            break;
        case PrimitiveMesh::Cylinder:
            AddBand(m, n, 0.5f, -0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
            AddDisc(m, n, 0.5f, 0.5f, 1.0f);
            AddDisc(m, n, 0.5f, -0.5f, -1.0f);
            break;
        case PrimitiveMesh::Capsule:
            // Two units high in all: half spheres of radius 0.5 around y = -0.5 and y = 0.5, with
            // the tube between them.
            AddSphereRings(m, n, 0.5f, -kHalfPi, 0.0f, rings / 2, -0.5f);
            AddBand(m, n, 0.5f, -0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
            AddSphereRings(m, n, 0.5f, 0.0f, kHalfPi, rings / 2, 0.5f);
            break;
        case PrimitiveMesh::Cone:
            AddCone(m, n);
            break;
        case PrimitiveMesh::Plane:
            AddFlat(m, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
            break;
        case PrimitiveMesh::Quad:
            AddFlat(m, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
            break;
    }
    m.ComputeBounds();
    return m;
}

using MeshSet = std::array<MeshData, kPrimitiveMeshCount>;

MeshSet BuildAll(Detail detail) {
    MeshSet all;
    for (int i = 0; i < kPrimitiveMeshCount; ++i)
        all[static_cast<size_t>(i)] = BuildWith(static_cast<PrimitiveMesh>(i), detail);
    return all;
}

}  // namespace

MeshData MeshData::Build(PrimitiveMesh kind) {
    return BuildWith(kind, kFull);
}

const MeshData& MeshData::Primitive(PrimitiveMesh kind) {
    static const MeshSet meshes = BuildAll(kFull);
    const auto i = static_cast<size_t>(kind);
    // A kind outside the set gets mesh 0 instead of a read past the array.
    return meshes[i < meshes.size() ? i : 0];
}

const MeshData& MeshData::CoarsePrimitive(PrimitiveMesh kind) {
    static const MeshSet meshes = BuildAll(kCoarse);
    const auto i = static_cast<size_t>(kind);
    return meshes[i < meshes.size() ? i : 0];
}

}  // namespace engine::render
