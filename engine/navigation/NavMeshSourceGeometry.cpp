#include "engine/navigation/NavMeshSourceGeometry.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Scene.h"
#include "engine/navigation/PathAgent.h"
#include "engine/physics/Collider.h"

namespace engine {
namespace {

// Around the axis, and per quarter circle of a sphere's or a capsule's cap. A 5 m sphere is off by
// under 10 cm at 16, about half a 0.2 m cell.
constexpr int kSegments = 16;
constexpr int kCapRings = 4;

// Local frame of a lathe about axis 0, 1 or 2: the axis itself, then two directions across it.
void AxisFrame(int axis, Vector3& along, Vector3& u, Vector3& v) {
    along = Vector3(0);
    u = Vector3(0);
    v = Vector3(0);
    along[axis] = 1;
    u[(axis + 1) % 3] = 1;
    v[(axis + 2) % 3] = 1;
}

}  // namespace

bool NavMeshSourceGeometry::IsStaticObstacle(const Collider& collider) {
    if (!collider.IsLive() || collider.isTrigger || collider.queryOnly) return false;
    if (collider.attachedBody()) return false;
    return collider.object().FindInParents<PathAgent>() == nullptr;
}

NavMeshSourceGeometry NavMeshSourceGeometry::FromScene(const Scene& scene) {
    NavMeshSourceGeometry geometry;
    for (const Collider* c : scene.FindComponents<Collider>())
        if (IsStaticObstacle(*c)) geometry.AddShape(c->WorldGeometry());
    return geometry;
}

void NavMeshSourceGeometry::AddShape(const ShapeGeometry& shape) {
    Solid solid;
    solid.firstTriangle = triangleCount();
    const ShapeDims& d = shape.dims;
    switch (d.kind) {
        case ShapeKind::Box:
            AddBox(shape);
            break;
        case ShapeKind::Sphere:
        case ShapeKind::Capsule: {
            // Profile from pole to pole: a quarter circle, the straight part (capsules), a quarter circle.
            const float half = d.kind == ShapeKind::Capsule ? d.halfHeight : 0.0f;
            std::vector<Vector2> profile;
            for (int i = 0; i <= kCapRings; ++i) {
                const float a = math::kPi * 0.5f * static_cast<float>(i) / kCapRings;
                profile.emplace_back(d.radius * std::sin(a), -half - d.radius * std::cos(a));
            }
            for (int i = kCapRings; i >= 0; --i) {
                const float a = math::kPi * 0.5f * static_cast<float>(i) / kCapRings;
                profile.emplace_back(d.radius * std::sin(a), half + d.radius * std::cos(a));
            }
            AddLathe(shape.pose, d.kind == ShapeKind::Capsule ? d.axis : 1, profile);
            break;
        }
    }
    solid.triangleCount = triangleCount() - solid.firstTriangle;
    if (solid.triangleCount > 0) solids_.push_back(solid);
}

void NavMeshSourceGeometry::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c,
                                        const Vector3& away) {
    const Vector3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-12f) return;  // the poles' degenerate slivers
    const bool outward = glm::dot(n, away) >= 0;
    const int first = vertexCount();
    for (const Vector3& p : {a, outward ? b : c, outward ? c : b}) {
        vertices_.push_back(p.x);
        vertices_.push_back(p.y);
        vertices_.push_back(p.z);
    }
    triangles_.push_back(first);
    triangles_.push_back(first + 1);
    triangles_.push_back(first + 2);
}

void NavMeshSourceGeometry::AddBox(const ShapeGeometry& shape) {
    const Vector3 h = shape.dims.halfExtents;
    Vector3 corner[8];
    for (int i = 0; i < 8; ++i) {
        const Vector3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        corner[i] = shape.pose.position + shape.pose.rotation * local;
    }
    // Each face as its four corners in order around it, and its outward axis (1 + axis, signed). The
    // faces are turned by their own normals, not by the centre: a box may be flat as a floor tile.
    static const int kFaces[6][5] = {{0, 2, 6, 4, -1}, {1, 3, 7, 5, 1},  {0, 1, 5, 4, -2},
                                     {2, 3, 7, 6, 2},  {0, 1, 3, 2, -3}, {4, 5, 7, 6, 3}};
    for (const auto& f : kFaces) {
        Vector3 normal(0);
        normal[std::abs(f[4]) - 1] = f[4] > 0 ? 1.0f : -1.0f;
        normal = shape.pose.rotation * normal;
        AddTriangle(corner[f[0]], corner[f[1]], corner[f[2]], normal);
        AddTriangle(corner[f[0]], corner[f[2]], corner[f[3]], normal);
    }
}

void NavMeshSourceGeometry::AddLathe(const Pose& pose, int axis, const std::vector<Vector2>& profile) {
    Vector3 along, u, v;
    AxisFrame(axis, along, u, v);
    auto point = [&](const Vector2& ring, int segment) {
        const float a = 2 * math::kPi * static_cast<float>(segment % kSegments) / kSegments;
        const Vector3 local = along * ring.y + (u * std::cos(a) + v * std::sin(a)) * ring.x;
        return pose.position + pose.rotation * local;
    };
    // Convex about its centre, so every face looks away from it.
    const Vector3 centre = pose.position;
    for (size_t r = 0; r + 1 < profile.size(); ++r)
        for (int s = 0; s < kSegments; ++s) {
            const Vector3 a = point(profile[r], s), b = point(profile[r], s + 1);
            const Vector3 c = point(profile[r + 1], s + 1), d = point(profile[r + 1], s);
            AddTriangle(a, b, c, (a + b + c) / 3.0f - centre);
            AddTriangle(a, c, d, (a + c + d) / 3.0f - centre);
        }
}

void NavMeshSourceGeometry::Bounds(Vector3& min, Vector3& max) const {
    if (vertices_.empty()) {
        min = max = Vector3(0);
        return;
    }
    min = max = Vector3(vertices_[0], vertices_[1], vertices_[2]);
    for (size_t i = 0; i < vertices_.size(); i += 3) {
        const Vector3 p(vertices_[i], vertices_[i + 1], vertices_[i + 2]);
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

}  // namespace engine
