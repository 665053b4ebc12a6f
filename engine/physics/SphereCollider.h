#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// The radius grows with the largest scale component of the object.
class SphereCollider final : public Collider {
  public:
    float radius = 0.5f;

    SphereCollider();
    ShapeDims Dims(const Vector3& worldScale) const override;
    static void Reflect(TypeBuilder& b);
};

}  // namespace engine
