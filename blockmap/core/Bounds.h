#pragma once
// An axis-aligned box given by its centre and size, grown by enclosing other boxes.

#include "engine/core/Math.h"

namespace VimbleMapEditor::Core {

class Bounds {
  public:
    Bounds() = default;
    Bounds(const engine::Vector3& center, const engine::Vector3& size);

    engine::Vector3 center{0, 0, 0};
    engine::Vector3 size{0, 0, 0};

    engine::Vector3 min() const { return center - size * 0.5f; }
    engine::Vector3 max() const { return center + size * 0.5f; }
    // Grows this box to the smallest box that holds both.
    void Encapsulate(const Bounds& other);
    bool operator==(const Bounds&) const = default;
};

}  // namespace VimbleMapEditor::Core
