#pragma once
// Destroys every child of `target` at once (gone when the call returns): the child count is read once
// and the current first child is destroyed that many times, so children go in their order and a child
// made while they go (by a destroy callback) may stay.

namespace engine {
class Transform;
}

namespace VimbleMapEditor::Core {

void DestroyChildrenImmediate(engine::Transform* target);

}  // namespace VimbleMapEditor::Core
