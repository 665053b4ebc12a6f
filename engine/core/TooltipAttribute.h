/*
 * Keeps one hint text, fixed at construction, and returns it behind a "tooltip: " prefix when
 * described.
 */
#pragma once

#include <string>
#include <utility>

#include "engine/core/FieldAttribute.h"

namespace engine {

class TooltipAttribute : public FieldAttribute {
  public:
    explicit TooltipAttribute(std::string text) : Text(std::move(text)) {}
    std::string Describe() const override { return "tooltip: " + Text; }
    const std::string Text;
};

}  // namespace engine
