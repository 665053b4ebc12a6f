/*
 * Turns a block's load callback into one info line in the log; both pointers are checked before
 * either is read, because a block can be loaded without a renderer.
 */
#include "blockmap/demo/VBlockExample.h"

#include <fmt/format.h>

#include "blockmap/core/VimbleBlock.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace VimbleMapEditor::Test {

void VBlockExample::OnBlockLoaded(Core::VimbleRenderer* renderer, Core::VimbleBlock* block) {
    if (!renderer || !block) return;
    const Core::Vector3Int p = block->Position();
    engine::Log::Info(fmt::format("[VBlockExample] Loaded by {} At Position: ({}, {}, {})",
                                  renderer->object().name(), p.x, p.y, p.z));
}

}  // namespace VimbleMapEditor::Test
