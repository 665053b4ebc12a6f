/*
 * Turns a capsule's radius, height and axis into a scaled radius and half the length of its
 * straight part.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"

namespace engine {

CapsuleCollider::CapsuleCollider() {
    MarkEditModeType(ComponentType::Of<CapsuleCollider>());
}

void CapsuleCollider::Reflect(TypeBuilder& b) {
    ReflectCollider(b);
    b.Field("radius", &CapsuleCollider::radius);
    b.Field("height", &CapsuleCollider::height);
    b.Field("direction", &CapsuleCollider::direction).With<RangeAttribute>(0.f, 2.f);
}

ShapeDims CapsuleCollider::Dims(const Vector3& worldScale) const {
    const Vector3 s = glm::abs(worldScale);
    const int axis = std::clamp(direction, 0, 2);
    // The two axes across: for axis 1 (Y) the indices are 2 and 0.
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    ShapeDims d;
    d.kind = ShapeKind::Capsule;
    d.axis = axis;
    d.radius = std::abs(radius) * across;
    // Keeps halfHeight from going negative: at scale 1, radius 0.5 with height 2 gives 0.5, with
    // height 0.6 gives 0.
    const float length = std::max(std::abs(height) * s[axis], 2 * d.radius);
    d.halfHeight = length * 0.5f - d.radius;
    return d;
}

}  // namespace engine
