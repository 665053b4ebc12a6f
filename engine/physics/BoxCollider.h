#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
  public:
    Vector3 size{1, 1, 1};  // in the object's own units

    BoxCollider();
    ShapeDims Dims(const Vector3& worldScale) const override;
    static void Reflect(TypeBuilder& b);
};

}  // namespace engine
