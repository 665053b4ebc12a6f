#pragma once
// What a map root draws, for the mesh exports: its shown layers, and block by block the kind of block
// (a BlockShape: the shape renderers of its subtree relative to the block, named after its template)
// and where it stands. Blocks that draw the same shapes share one BlockShape, so a file can hold one
// mesh per kind of block and place it once per block.
//
// The blocks are not kept: ForEachBlock makes them again on every call, from a source that the
// geometry's maker chose (MapGeometry reads a map's records; Collect reads a scene built earlier).
// Only the kinds of block, the layers and the cells of solid blocks are held.
//
// A block is solid when it draws one opaque box that fills its grid cell exactly (its layer at the
// root's origin); a face between two solid blocks is hidden by both and can be left out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
    // What draws it: "Tree: Trunk" (a part below the block), "Grass" (the block itself), "Flower Red:
    // Blossom" (a part of the variant a special block chose).
    std::string name;
};

struct BlockShape {
    // The block's template, with the variant a special block chose: "Tree", "Grass Edge: Dirt".
    std::string name;
    std::vector<BlockPart> parts;
    // Whether a block of this kind can be solid at all (one opaque box); its placement decides.
    bool MaySolid() const;
};

struct PlacedBlock {
    int shape = -1;
    engine::Vector3 position{0};
    engine::Quaternion rotation{1, 0, 0, 0};
    engine::Vector3 scale{1};
    bool solid = false;
    Core::Vector3Int cell{0};  // grid cell of a solid block
    int32_t record = -1;       // its place in its layer's list of records (block objects for Collect)
};

struct LayerGeometry {
    std::string name;
    engine::Vector3 position{0};
    engine::Quaternion rotation{1, 0, 0, 0};
    engine::Vector3 scale{1};
    size_t blocks = 0;  // how many ForEachBlock visits in this layer
    int source = -1;    // the map's layer (the root's child) it was read from
};

// Grid cells, 8 bytes each in an open-addressed table kept at most two thirds full.
class CellSet {
  public:
    // Room for `cells` without growing (growing holds the old table and one twice its size at once).
    void Reserve(size_t cells);
    void Insert(const Core::Vector3Int& cell);
    bool Contains(const Core::Vector3Int& cell) const;
    size_t size() const { return size_; }

  private:
    void Rehash(size_t slots);
    std::vector<uint64_t> slots_;  // 0: empty (no cell packs to 0)
    size_t size_ = 0;
};

class BlockGeometry {
  public:
    // `layer` indexes `layers`.
    using BlockVisitor = std::function<void(size_t layer, const PlacedBlock& block)>;
    using BlockSource = std::function<void(const BlockVisitor& visit)>;

    std::string name;
    std::vector<BlockShape> shapes;
    std::vector<LayerGeometry> layers;

    BlockGeometry() = default;
    // A geometry whose blocks `source` makes on each ForEachBlock, in layer order; `solid` holds the
    // cells of the solid ones.
    BlockGeometry(std::string name, std::vector<BlockShape> shapes, std::vector<LayerGeometry> layers,
                  CellSet solid, BlockSource source);

    // Reads the hierarchy under `root` (layer objects, then block objects), keeping every block.
    // `map`, when given, names each block's grid cell (block j of layer i is child j of child i) for
    // the solid test; without it no block is solid. The kinds of block are named after the block
    // objects.
    static BlockGeometry Collect(const engine::Transform& root, const Core::VimbleMap* map, float cellSize);

    // Every block of every layer, layer after layer, the same blocks in the same order on every call.
    void ForEachBlock(const BlockVisitor& visit) const;
    // The block's placement in the root's space.
    static engine::Matrix4x4 Placement(const LayerGeometry& layer, const PlacedBlock& block);
    // Whether a solid block takes `cell` (any layer).
    bool SolidAt(const Core::Vector3Int& cell) const { return solidCells_.Contains(cell); }
    size_t BlockCount() const;

    // Whether `parts`, placed by `blockInLayer` (in a layer at the root's origin), are one opaque box
    // filling `cell`.
    static bool FillsCell(const std::vector<BlockPart>& parts, const engine::Matrix4x4& blockInLayer,
                          const Core::Vector3Int& cell, float cellSize);
    // The shape renderers below `block` (itself included), relative to it: active objects and enabled
    // renderers only. `blockName` names parts on the block itself; `variantName(child)` names a child
    // that is a special block's chosen variant (empty: an ordinary child).
    static std::vector<BlockPart> PartsOf(
        const engine::Transform& block, const std::string& blockName,
        const std::function<std::string(const engine::Transform& child)>& variantName = {});
    // A key equal for equal shapes (names included).
    static std::string ShapeKey(const BlockShape& shape);

  private:
    CellSet solidCells_;
    BlockSource source_;
};

}  // namespace VimbleMapEditor::Export
