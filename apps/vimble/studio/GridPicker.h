#pragma once
// Finds the block under a screen point: walks the grid cells along the pointer's ray, nearest first,
// and asks the renderer's lookup about each, so hidden layers are passed through. When the ray meets
// no block it lands on the ground, the bottom face of height 0, within a few cells of the map.

#include <optional>

#include "blockmap/core/Vector3Int.h"
#include "blockmap/scene/index/BlockLocation.h"
#include "engine/core/Math.h"

namespace engine::render {
class Camera;
}
namespace VimbleMapEditor::Core {
class VimbleRenderer;
}

namespace vimble::studio {

struct GridHit {
    VimbleMapEditor::Core::BlockLocation block;  // not found when the ray hit the ground
    VimbleMapEditor::Core::Vector3Int cell{0};   // the block's cell, or the ground cell at height 0
    // The cell the ray came from: where a new block goes when painting on this face.
    VimbleMapEditor::Core::Vector3Int before{0};
};

class GridPicker {
  public:
    // The longest walk, in cells.
    static constexpr int MAX_CELLS = 4096;
    // How far past the map's blocks the ground can be painted on, in cells.
    static constexpr float GROUND_MARGIN = 8;

    static std::optional<GridHit> Pick(VimbleMapEditor::Core::VimbleRenderer& renderer,
                                       const engine::render::Camera& camera,
                                       const engine::Vector2& screenPoint);
    // The same along a ray given in the renderer's own space, in cell units.
    static std::optional<GridHit> Walk(VimbleMapEditor::Core::VimbleRenderer& renderer,
                                       engine::Vector3 origin, engine::Vector3 direction);
};

}  // namespace vimble::studio
