#pragma once
// What a map root draws, gathered for the mesh exports: its shown layer objects, their shown block
// objects, and for each block the shape renderers of its subtree relative to the block. Blocks that
// draw the same shapes share one BlockShape, so a file can hold one mesh per kind of block and place
// it once per block.
//
// A block is solid when it draws one opaque box that fills its grid cell exactly (its layer at the
// root's origin); a face between two solid blocks is hidden by both and can be left out.

#include <string>
#include <unordered_set>
#include <vector>

#include "blockmap/core/Vector3Int.h"
#include "engine/core/Math.h"
#include "engine/render/PrimitiveMesh.h"

namespace engine {
class Transform;
}

namespace VimbleMapEditor::Core {
class VimbleMap;
}

namespace VimbleMapEditor::Export {

struct BlockPart {
    engine::render::PrimitiveMesh mesh;
    engine::Color colour;
    engine::Matrix4x4 local;  // from the part's mesh space to the block object's space
};

struct BlockShape {
    std::vector<BlockPart> parts;
};

struct PlacedBlock {
    int shape = -1;
    engine::Vector3 position{0};
    engine::Quaternion rotation{1, 0, 0, 0};
    engine::Vector3 scale{1};
    bool solid = false;
    Core::Vector3Int cell{0};  // grid cell of a solid block
};

struct LayerGeometry {
    std::string name;
    engine::Vector3 position{0};
    engine::Quaternion rotation{1, 0, 0, 0};
    engine::Vector3 scale{1};
    std::vector<PlacedBlock> blocks;
};

class BlockGeometry {
  public:
    std::string name;
    std::vector<BlockShape> shapes;
    std::vector<LayerGeometry> layers;

    // Reads the hierarchy under `root` (layer objects, then block objects). `map`, when given, names
    // each block's grid cell (block j of layer i is child j of child i) for the solid test; without it
    // no block is solid.
    static BlockGeometry Collect(const engine::Transform& root, const Core::VimbleMap* map, float cellSize);

    // The block's placement in the root's space.
    static engine::Matrix4x4 Placement(const LayerGeometry& layer, const PlacedBlock& block);
    // Whether a solid block takes `cell` (any layer).
    bool SolidAt(const Core::Vector3Int& cell) const;
    size_t BlockCount() const;

  private:
    std::unordered_set<uint64_t> solidCells_;
};

}  // namespace VimbleMapEditor::Export
