/*
 * Registers the component's combine mode with the engine's reflection under the field's own name.
 */
#include "blockmap/scene/special/CombineElement.h"

#include "engine/core/Reflection.h"

namespace VimbleMapEditor::Core {

void CombineElement::Reflect(engine::TypeBuilder& b) {
    b.Field("CombineMode", &CombineElement::CombineMode);
}

}  // namespace VimbleMapEditor::Core
