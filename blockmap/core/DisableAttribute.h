#pragma once
// Inspector marker: the editor shows the field greyed out, not editable. No effect at run time; no
// field of the toolkit carries it yet.

#include "engine/core/FieldAttribute.h"

namespace VimbleMapEditor::Core {

class DisableAttribute : public engine::FieldAttribute {
  public:
    std::string Describe() const override { return "disabled"; }
};

}  // namespace VimbleMapEditor::Core
