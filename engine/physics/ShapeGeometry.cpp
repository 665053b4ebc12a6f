/*
 * Tests a sphere against a box, sphere or capsule, and computes world-axis bounds for the same
 * shapes. Box and capsule tests turn the centre into the shape's own frame and find the nearest
 * point there. Rotations must be unit quaternions, because the conjugate serves as the inverse.
 */
#include "engine/physics/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
Vector3 AxisVector(int axis) {
    Vector3 a(0);
    a[std::clamp(axis, 0, 2)] = 1;
    return a;
}
}  // namespace

bool SphereOverlaps(const ShapeGeometry& shape, const Vector3& centre, float radius) {
    const ShapeDims& d = shape.dims;
    const Vector3 rel = centre - shape.pose.position;
    switch (d.kind) {
        case ShapeKind::Box: {
            const Vector3 local = glm::conjugate(shape.pose.rotation) * rel;
            // A centre inside the box is its own nearest point, so the gap is zero. With half
            // extents of 0.5, a centre at x = 2 leaves a gap of 1.5.
            const Vector3 nearest = glm::clamp(local, -d.halfExtents, d.halfExtents);
            const Vector3 gap = local - nearest;
            return glm::dot(gap, gap) <= radius * radius;
        }
        case ShapeKind::Sphere: {
            const float reach = d.radius + radius;
            return glm::dot(rel, rel) <= reach * reach;
        }
        case ShapeKind::Capsule: {
            const Vector3 local = glm::conjugate(shape.pose.rotation) * rel;
            const int axis = std::clamp(d.axis, 0, 2);
            Vector3 nearest(0);
            // The nearest point lies on the core segment; halfHeight must not be negative, as
            // std::clamp needs ordered limits.
            nearest[axis] = std::clamp(local[axis], -d.halfHeight, d.halfHeight);
            const Vector3 gap = local - nearest;
            const float reach = d.radius + radius;
            return glm::dot(gap, gap) <= reach * reach;
        }
    }
    return false;
}

void ShapeBounds(const ShapeGeometry& shape, Vector3& min, Vector3& max) {
    const ShapeDims& d = shape.dims;
    Vector3 half(0);
    switch (d.kind) {
        case ShapeKind::Box: {
            const glm::mat3 r = glm::mat3_cast(shape.pose.rotation);
            // glm indexes by column first, so r[0][i] is the box's X axis along world axis i. A
            // unit cube turned 45° about Y gets half sizes of about 0.707 in X and Z.
            for (int i = 0; i < 3; ++i)
                half[i] = std::abs(r[0][i]) * d.halfExtents.x + std::abs(r[1][i]) * d.halfExtents.y +
                          std::abs(r[2][i]) * d.halfExtents.z;
            break;
        }
        case ShapeKind::Sphere:
            half = Vector3(d.radius);
            break;
        case ShapeKind::Capsule: {
            const Vector3 a = shape.pose.rotation * AxisVector(d.axis);
            half = glm::abs(a) * d.halfHeight + Vector3(d.radius);
            break;
        }
    }
    min = shape.pose.position - half;
    max = shape.pose.position + half;
}

}  // namespace engine
