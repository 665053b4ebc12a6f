#pragma once
// Destroys every child of `target` at once (gone when the call returns). The child count is read once
// and that many children are destroyed; children are taken from the back, so that each one is
// unlinked without searching the sibling list (a layer object may hold a hundred thousand blocks).

namespace engine {
class Transform;
}

namespace VimbleMapEditor::Core {

void DestroyChildrenImmediate(engine::Transform* target);

}  // namespace VimbleMapEditor::Core
