/*
 * Registers the radius for reflection and scales it into the dimensions of a sphere.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"

namespace engine {

SphereCollider::SphereCollider() {
    MarkEditModeType(ComponentType::Of<SphereCollider>());
}

void SphereCollider::Reflect(TypeBuilder& b) {
    ReflectCollider(b);
    b.Field("radius", &SphereCollider::radius);
}

ShapeDims SphereCollider::Dims(const Vector3& worldScale) const {
    const Vector3 s = glm::abs(worldScale);
    ShapeDims d;
    d.kind = ShapeKind::Sphere;
    // Both factors lose their sign, so mirroring keeps the radius positive: radius 0.5 at scale
    // (1, -3, 2) gives 1.5.
    d.radius = std::abs(radius) * std::max({s.x, s.y, s.z});
    return d;
}

}  // namespace engine
