/*
 * Describes a box to the physics code by its scaled half extents.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/Reflection.h"

namespace engine {

BoxCollider::BoxCollider() {
    MarkEditModeType(ComponentType::Of<BoxCollider>());
}

void BoxCollider::Reflect(TypeBuilder& b) {
    ReflectCollider(b);
    b.Field("size", &BoxCollider::size);
}

ShapeDims BoxCollider::Dims(const Vector3& worldScale) const {
    ShapeDims d;
    d.kind = ShapeKind::Box;
    // abs keeps mirrored scales positive: size 2 at scale -3 gives 3.
    d.halfExtents = glm::abs(size * worldScale) * 0.5f;
    return d;
}

}  // namespace engine
