/*
 * Packs world matrices and colours into instance records, and works out those matrices and the
 * scale to apply to bounding spheres.
 */
#include "engine/render/MeshInstance.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"

namespace engine::render {
namespace {

uint8_t ToByte(float v) {
    // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 128.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

void PackColor(const Color& c, uint8_t out[4]) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

MeshInstance PackInstance(const Matrix4x4& m, const Color& color) {
    MeshInstance inst;
    // glm indexes by column first; the bottom row is left out, and the translation m[3] lands in
    // element 3 of each row.
    for (int c = 0; c < 4; ++c) {
        inst.row0[c] = m[c][0];
        inst.row1[c] = m[c][1];
        inst.row2[c] = m[c][2];
    }
    PackColor(color, inst.color);
    return inst;
}

Matrix4x4 WorldMatrixCache::Of(const Transform& t) {
    const Matrix4x4 local = math::TRS(t.localPosition(), t.localRotation(), t.localScale());
    const Transform* parent = t.parent();
    if (!parent) return local;
    // Only the pointer is compared: if the parent moves while the cache is in use, its old matrix
    // is still applied.
    if (parent != parent_) {
        parent_ = parent;
        parentWorld_ = parent->LocalToWorld();
    }
    return parentWorld_ * local;
}

float LargestAxisScale(const Matrix4x4& m) {
    const float sx = glm::dot(Vector3(m[0]), Vector3(m[0]));
    const float sy = glm::dot(Vector3(m[1]), Vector3(m[1]));
    const float sz = glm::dot(Vector3(m[2]), Vector3(m[2]));
    return std::sqrt(std::max({sx, sy, sz}));
}

}  // namespace engine::render
