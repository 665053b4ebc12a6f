#pragma once

#include "engine/core/FieldAttribute.h"

namespace engine {

// A numeric range an editor clamps the field into.
class RangeAttribute : public FieldAttribute {
  public:
    RangeAttribute(float min, float max) : Min(min), Max(max) {}
    std::string Describe() const override;
    const float Min, Max;
};

}  // namespace engine
