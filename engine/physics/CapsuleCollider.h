#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule along one local axis. `height` is the whole length, caps included; it is never shorter
// than the diameter. The radius grows with the larger of the two scale components across the axis.
class CapsuleCollider final : public Collider {
  public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 X, 1 Y, 2 Z

    CapsuleCollider();
    ShapeDims Dims(const Vector3& worldScale) const override;
    static void Reflect(TypeBuilder& b);
};

}  // namespace engine
