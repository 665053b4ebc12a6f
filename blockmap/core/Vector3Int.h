#pragma once
// Integer grid positions of the toolkit (block cells). glm's integer vector gives component access,
// arithmetic and equality for free.

#include <glm/vec3.hpp>

namespace VimbleMapEditor::Core {

using Vector3Int = glm::ivec3;

}  // namespace VimbleMapEditor::Core
