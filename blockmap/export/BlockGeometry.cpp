/*
 * Flattens the object tree under a map root into layers, placed blocks and a list of distinct
 * shapes. Collect gathers each block's parts relative to the block, tests them against the map's
 * record for solidity, and then looks up or adds the shared shape. Placement rebuilds a block's
 * matrix from the stored values, and SolidAt answers from the cell set that Collect filled, so it
 * is of use only on a collected result.
 */
#include "blockmap/export/BlockGeometry.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "blockmap/core/VimbleMap.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ShapeRenderer.h"

namespace VimbleMapEditor::Export {

namespace {

// 21 bits per axis hold every cell of the grid and its neighbours.
uint64_t CellKey(const Core::Vector3Int& c) {
    // Shifts each coordinate to be non-negative: -1 becomes 1048575. Coordinates from -1048576 to
    // 1048575 fit their 21 bits; beyond that the fields would overlap and different cells could
    // share a key.
    constexpr int64_t offset = 1 << 20;
    return (static_cast<uint64_t>(c.x + offset) << 42) | (static_cast<uint64_t>(c.y + offset) << 21) |
           static_cast<uint64_t>(c.z + offset);
}

engine::Matrix4x4 LocalMatrix(const engine::Transform& t) {
    return engine::math::TRS(t.localPosition(), t.localRotation(), t.localScale());
}

// Adds the enabled shapes of t, then those of its active children, multiplying each child's matrix
// onto its parent's. The order is fixed by the hierarchy, which ShapeKey relies on to match equal
// blocks.
void CollectParts(const engine::Transform& t, const engine::Matrix4x4& toBlock,
                  std::vector<BlockPart>& parts) {
    for (const auto& component : t.object().components())
        if (auto* shape = dynamic_cast<const engine::render::ShapeRenderer*>(component.get());
            shape && shape->enabled())
            parts.push_back({shape->mesh, shape->color, toBlock});
    for (const engine::Transform* child : t.children())
        if (child->object().activeSelf()) CollectParts(*child, toBlock * LocalMatrix(*child), parts);
}

// Joins the raw bytes of each part, so blocks share a shape only if mesh, colour and matrix agree
// bit for bit and in the same order. A tiny float difference merely yields another shape.
std::string ShapeKey(const std::vector<BlockPart>& parts) {
    std::string key;
    for (const BlockPart& p : parts) {
        key.push_back(static_cast<char>(p.mesh));
        key.append(reinterpret_cast<const char*>(&p.colour), sizeof p.colour);
        key.append(reinterpret_cast<const char*>(&p.local), sizeof p.local);
    }
    return key;
}

bool Near(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

// One opaque box whose placement in its layer maps the unit box onto the cell's cube.
bool FillsCell(const std::vector<BlockPart>& parts, const engine::Matrix4x4& blockInLayer,
               const Core::Vector3Int& cell, float cellSize) {
    if (parts.size() != 1 || parts[0].mesh != engine::render::PrimitiveMesh::Box || parts[0].colour.a < 1)
        return false;
    const engine::Matrix4x4 m = blockInLayer * parts[0].local;
    // Scales with the cell, so the test is equally strict for small and large grids.
    const float tolerance = 1e-4f * cellSize;
    bool used[3] = {false, false, false};
    // Each box axis must lie along one grid axis with length cellSize. Quarter turns and mirrored
    // boxes pass; a turn of 45 degrees gives entries near 0.707 of cellSize and fails.
    for (int column = 0; column < 3; ++column) {
        int axis = -1;
        for (int row = 0; row < 3; ++row) {
            if (Near(std::fabs(m[column][row]), cellSize, tolerance)) {
                if (axis >= 0) return false;
                axis = row;
            } else if (!Near(m[column][row], 0, tolerance)) {
                return false;
            }
        }
        // Rejects a column that is zero throughout, and two columns on the same axis, which would
        // make a flat shape.
        if (axis < 0 || used[axis]) return false;
        used[axis] = true;
    }
    // The box's centre must sit at cell times cellSize: for cell (3, 0, 1) and size 2 that is (6,
    // 0, 2).
    for (int row = 0; row < 3; ++row)
        if (!Near(m[3][row], cellSize * static_cast<float>(cell[row]), tolerance)) return false;
    return true;
}

}  // namespace

BlockGeometry BlockGeometry::Collect(const engine::Transform& root, const Core::VimbleMap* map,
                                     float cellSize) {
    BlockGeometry g;
    g.name = root.object().name();
    std::unordered_map<std::string, int> shapeIndex;
    for (int i = 0; i < root.childCount(); ++i) {
        const engine::Transform& layerTF = *root.GetChild(i);
        // Skipped layers still use up their i, so the map lookup below stays paired with the child
        // index, not with the position in g.layers.
        if (!layerTF.object().activeSelf()) continue;
        LayerGeometry& layer = g.layers.emplace_back();
        layer.name = layerTF.object().name();
        layer.position = layerTF.localPosition();
        layer.rotation = layerTF.localRotation();
        layer.scale = layerTF.localScale();
        // The dot product is compared by absolute value because a quaternion and its negative are
        // the same rotation.
        const bool layerAtOrigin =
            engine::math::IsZero(layer.position) && engine::math::IsZero(layer.scale - 1.0f) &&
            std::fabs(std::fabs(glm::dot(layer.rotation, engine::math::Identity())) - 1) < 1e-6f;
        const Core::VimbleLayer* records = map ? (*map)[i] : nullptr;
        for (int j = 0; j < layerTF.childCount(); ++j) {
            const engine::Transform& blockTF = *layerTF.GetChild(j);
            if (!blockTF.object().activeSelf()) continue;
            std::vector<BlockPart> parts;
            // Identity keeps the block's own placement out of its parts; otherwise no two blocks
            // at different positions could share a shape.
            CollectParts(blockTF, engine::Matrix4x4(1.0f), parts);
            // A block that draws nothing is dropped here, so it is missing from BlockCount as
            // well.
            if (parts.empty()) continue;
            PlacedBlock block;
            block.position = blockTF.localPosition();
            block.rotation = blockTF.localRotation();
            block.scale = blockTF.localScale();
            // A child beyond the layer's records gets no record; it is still exported, but never
            // as solid.
            const Core::VimbleBlock* record = records && j < records->BlockCount()
                                                  ? records->Blocks[static_cast<size_t>(j)].get()
                                                  : nullptr;
            // The block's matrix within its layer can stand for its place in the root only because
            // the layer is at the origin.
            if (record && layerAtOrigin &&
                FillsCell(parts, LocalMatrix(blockTF), record->Position(), cellSize)) {
                block.solid = true;
                block.cell = record->Position();
                // One set serves all layers, so faces between blocks of different layers can be
                // found hidden too.
                g.solidCells_.insert(CellKey(block.cell));
            }
            // The current shape count is the index a new shape will get; for a known key emplace
            // changes nothing and returns the earlier index. The key must be built before the
            // parts are moved away below.
            const auto [it, added] = shapeIndex.emplace(ShapeKey(parts), static_cast<int>(g.shapes.size()));
            if (added) g.shapes.push_back({std::move(parts)});
            block.shape = it->second;
            layer.blocks.push_back(block);
        }
    }
    return g;
}

engine::Matrix4x4 BlockGeometry::Placement(const LayerGeometry& layer, const PlacedBlock& block) {
    // Block first, then layer. The root's own transform is not included.
    return engine::math::TRS(layer.position, layer.rotation, layer.scale) *
           engine::math::TRS(block.position, block.rotation, block.scale);
}

bool BlockGeometry::SolidAt(const Core::Vector3Int& cell) const {
    return solidCells_.count(CellKey(cell)) > 0;
}

size_t BlockGeometry::BlockCount() const {
    // Counts placements, so ten blocks sharing one shape count as ten.
    size_t n = 0;
    for (const LayerGeometry& layer : layers)
        n += layer.blocks.size();
    return n;
}

}  // namespace VimbleMapEditor::Export
