/*
 * Grows a box through its corners: min() and max() derive from center and size, so both corners
 * are taken before either changes.
 */
#include "blockmap/core/Bounds.h"

#include <glm/common.hpp>

namespace VimbleMapEditor::Core {

Bounds::Bounds(const engine::Vector3& c, const engine::Vector3& s) : center(c), size(s) {}

void Bounds::Encapsulate(const Bounds& other) {
    const engine::Vector3 lo = glm::min(min(), other.min());
    const engine::Vector3 hi = glm::max(max(), other.max());
    center = (lo + hi) * 0.5f;
    size = hi - lo;
}

}  // namespace VimbleMapEditor::Core
