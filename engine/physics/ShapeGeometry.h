#pragma once
// The primitive a collider stands for, in the units of the space it is placed in, and the exact
// sphere tests the overlap query runs on it. Plain maths, no Bullet: the query tree and the
// simulation world both answer sphere queries through these, so both give the same answers.

#include "engine/core/Math.h"

namespace engine {

// A rigid placement: rotation, then translation. No scale: scale is baked into ShapeDims.
struct Pose {
    Vector3 position{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};

    Pose operator*(const Pose& local) const {
        return {position + rotation * local.position, rotation * local.rotation};
    }
    Pose Inverse() const {
        const Quaternion inv = glm::conjugate(rotation);
        return {inv * -position, inv};
    }
    bool operator==(const Pose&) const = default;
};

enum class ShapeKind : unsigned char { Box, Sphere, Capsule };

// Size of a primitive after the object's scale is applied.
struct ShapeDims {
    ShapeKind kind = ShapeKind::Box;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};  // box
    float radius = 0.5f;                    // sphere, capsule
    float halfHeight = 0;                   // capsule: half the length of the straight part
    int axis = 1;                           // capsule: 0 X, 1 Y, 2 Z
    bool operator==(const ShapeDims&) const = default;
};

// A primitive at a pose.
struct ShapeGeometry {
    ShapeDims dims;
    Pose pose;
};

// True when the sphere touches or overlaps the shape (touching counts).
bool SphereOverlaps(const ShapeGeometry& shape, const Vector3& centre, float radius);

// World-space bounds of the shape.
void ShapeBounds(const ShapeGeometry& shape, Vector3& min, Vector3& max);

}  // namespace engine
