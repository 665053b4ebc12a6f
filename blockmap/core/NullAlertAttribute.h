#pragma once
// Inspector marker: the editor warns while the reference field is empty. No effect at run time.

#include "engine/core/FieldAttribute.h"

namespace VimbleMapEditor::Core {

class NullAlertAttribute : public engine::FieldAttribute {
  public:
    std::string Describe() const override { return "null alert"; }
};

}  // namespace VimbleMapEditor::Core
