#pragma once
// Inspector marker: the field is stored but not shown (the generator's seed: thousands of bytes that
// nobody edits by hand). No effect at run time.

#include "engine/core/FieldAttribute.h"

namespace VimbleMapEditor::Core {

class HideInInspectorAttribute : public engine::FieldAttribute {
  public:
    std::string Describe() const override { return "hidden in inspector"; }
};

}  // namespace VimbleMapEditor::Core
