#pragma once
// A marker for mesh-combining tools on a block template. Nothing at run time reads it.

#include "blockmap/scene/special/CombineElementMode.h"
#include "engine/core/Component.h"

namespace VimbleMapEditor::Core {

class CombineElement : public engine::Component {
  public:
    CombineElementMode CombineMode = CombineElementMode::Combine;

    static void Reflect(engine::TypeBuilder& b);
};

}  // namespace VimbleMapEditor::Core
