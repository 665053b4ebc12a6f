#pragma once
// Inspector marker: the editor keeps the field's value between Min and Max. It has no effect at run
// time; the owning class clamps in its properties. A range to the engine's inspector as well.

#include <fmt/format.h>

#include <string>

#include "engine/core/RangeAttribute.h"

namespace VimbleMapEditor::Core {

class ClampAttribute : public engine::RangeAttribute {
  public:
    ClampAttribute(float lowerBound, float upperBound) : engine::RangeAttribute(lowerBound, upperBound) {}
    std::string Describe() const override { return fmt::format("clamp {} .. {}", Min, Max); }
};

}  // namespace VimbleMapEditor::Core
