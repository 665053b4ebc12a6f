#pragma once
// The per-instance record of instanced mesh drawing, shared by the draw list, static groups and the
// renderer: rows of the 3 × 4 local-to-world matrix and the colour as 8-bit RGBA (52 bytes).

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace engine::render {

struct MeshInstance {
    float row0[4], row1[4], row2[4];
    uint8_t color[4];
};

void PackColor(const Color& c, uint8_t out[4]);
MeshInstance PackInstance(const Matrix4x4& m, const Color& color);

// World matrices computed exactly as the draw list computes them for every object (the parent's
// world matrix times the object's own placement), so that anything drawn from a cache gives the same
// bits as drawing the object directly. Siblings usually follow each other (a map's blocks, a crowd), so
// the world matrix of the last parent is kept instead of walking the parent chain for every object.
class WorldMatrixCache {
  public:
    Matrix4x4 Of(const Transform& t);

  private:
    const Transform* parent_ = nullptr;
    Matrix4x4 parentWorld_{1.0f};
};

// The largest length of the matrix's three axis columns: how much it enlarges a bounding sphere.
float LargestAxisScale(const Matrix4x4& m);

}  // namespace engine::render
