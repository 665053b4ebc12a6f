/*
 * Empties a transform through its scene, as a forced reload does before spawning layers again.
 */
#include "blockmap/scene/placement/DestroyChildren.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace VimbleMapEditor::Core {

void DestroyChildrenImmediate(engine::Transform* target) {
    if (!target) return;
    const int n = target->childCount();
    // The live count is tested too, since destroy callbacks may remove siblings early.
    for (int i = 0; i < n && target->childCount() > 0; ++i)
        target->scene().DestroyImmediate(&target->GetChild(0)->object());
}

}  // namespace VimbleMapEditor::Core
