#pragma once
// A reference to a block template: the root object of a template file, which loaders copy once per
// block. A template that was never set or has been destroyed reads as empty.

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace VimbleMapEditor::Core {

using TemplateRef = engine::Ref<engine::SceneObject>;

}  // namespace VimbleMapEditor::Core
