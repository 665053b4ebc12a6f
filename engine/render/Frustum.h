#pragma once
// The six planes of a camera's view volume, for culling bounding spheres on the CPU.

#include <array>

#include "engine/core/Math.h"

namespace engine::render {

class Frustum {
  public:
    Frustum() = default;
    // Planes of the volume that `viewProjection` maps into OpenGL's clip cube.
    explicit Frustum(const Matrix4x4& viewProjection);

    // False only when the sphere lies wholly outside one of the planes; a sphere near a corner may
    // pass although it is outside, which costs a little drawing but never loses an object.
    bool Intersects(const Vector3& center, float radius) const;

  private:
    std::array<Vector4, 6> planes_{};  // xyz: inward normal (unit length), w: offset
};

}  // namespace engine::render
