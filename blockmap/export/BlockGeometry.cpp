/*
 * Flattens a built hierarchy into shapes, layers and placed blocks. Collect takes each shown
 * block, gets its parts relative to the block, merges blocks with equal shape keys into one shape
 * and records the cells that a single opaque box fills. The placed blocks live in a shared list
 * captured by the source function, which ForEachBlock runs to hand them out again. Layer indices,
 * shape indices and per-layer counts tie these lists together, so they must be built in step.
 */
#include "blockmap/export/BlockGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "blockmap/core/VimbleMap.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ShapeRenderer.h"

namespace VimbleMapEditor::Export {

namespace {

// 21 bits per axis hold every cell of the grid and its neighbours (x and z are 16-bit, y unsigned
// 16-bit), offset so that no such cell packs to 0.
uint64_t CellKey(const Core::Vector3Int& c) {
    // The offset makes negative coordinates positive before packing: -1 becomes 1048575 and 65536
    // becomes 1114112, both below the 2097152 that 21 bits can hold, so no axis spills into the
    // next.
    constexpr int64_t offset = 1 << 20;
    return (static_cast<uint64_t>(c.x + offset) << 42) | (static_cast<uint64_t>(c.y + offset) << 21) |
           static_cast<uint64_t>(c.z + offset);
}

size_t Slot(uint64_t key, size_t mask) {
    // The mask keeps just the low bits, while x sits in bits 42 and up. Without this mixing, cells
    // that differ only in x would all start at the same slot. The mask works because table sizes
    // are powers of two.
    key ^= key >> 31;
    key *= 0x7fb5d329728ea185ull;
    key ^= key >> 27;
    return static_cast<size_t>(key) & mask;
}

engine::Matrix4x4 LocalMatrix(const engine::Transform& t) {
    return engine::math::TRS(t.localPosition(), t.localRotation(), t.localScale());
}

std::string PartName(const std::string& owner, const std::string& part) {
    return part.empty() || part == owner ? owner : owner + ": " + part;
}

// `owner` names what the parts at `t` belong to: the block's template, or the variant chosen.
void CollectParts(const engine::Transform& t, const engine::Matrix4x4& toBlock, const std::string& owner,
                  bool isOwnerRoot, std::vector<BlockPart>& parts,
                  const std::function<std::string(const engine::Transform&)>* variantName) {
    for (const auto& component : t.object().components())
        if (auto* shape = dynamic_cast<const engine::render::ShapeRenderer*>(component.get());
            shape && shape->enabled())
            parts.push_back({shape->mesh, shape->color, toBlock,
                             isOwnerRoot ? owner : PartName(owner, t.object().name())});
    for (const engine::Transform* child : t.children()) {
        if (!child->object().activeSelf()) continue;
        // The recursion passes nullptr on, so only direct children of the block can be variants;
        // everything below one is named after it. The second test covers an empty function, which
        // would throw if called.
        const std::string variant = variantName && *variantName ? (*variantName)(*child) : std::string();
        if (!variant.empty())
            CollectParts(*child, toBlock * LocalMatrix(*child), variant, true, parts, nullptr);
        else
            CollectParts(*child, toBlock * LocalMatrix(*child), owner, false, parts, nullptr);
    }
}

bool Near(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

}  // namespace

// --- cells ----------------------------------------------------------------------------------------

void CellSet::Reserve(size_t cells) {
    // Doubles from 16 until the cells fit: for 100 cells, 128 slots are too few (256 < 300), so
    // 256 are taken. A table that is already larger is kept.
    size_t slots = 16;
    while (slots * 2 < cells * 3)  // at most two thirds full
        slots *= 2;
    if (slots > slots_.size()) Rehash(slots);
}

void CellSet::Insert(const Core::Vector3Int& cell) {
    // Growing before the search leaves at least one empty slot, which ends the probe loops here
    // and in Contains. The first insert makes 16 slots, and the eleventh (33 > 32) doubles them.
    if ((size_ + 1) * 3 > slots_.size() * 2) Rehash(std::max<size_t>(16, slots_.size() * 2));
    const uint64_t key = CellKey(cell);
    const size_t mask = slots_.size() - 1;
    for (size_t i = Slot(key, mask);; i = (i + 1) & mask) {
        if (slots_[i] == key) return;
        if (slots_[i] == 0) {
            slots_[i] = key;
            ++size_;
            return;
        }
    }
}

bool CellSet::Contains(const Core::Vector3Int& cell) const {
    // Also covers a table without slots, where the mask would wrap round and the probe would read
    // past the end.
    if (size_ == 0) return false;
    const uint64_t key = CellKey(cell);
    const size_t mask = slots_.size() - 1;
    for (size_t i = Slot(key, mask);; i = (i + 1) & mask) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) return false;
    }
}

void CellSet::Rehash(size_t slots) {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(slots, 0);
    const size_t mask = slots_.size() - 1;
    for (const uint64_t key : old) {
        if (key == 0) continue;
        size_t i = Slot(key, mask);
        // Keys from the old table are distinct, so the first empty slot will do and size_ stays as
        // it is. Positions must be found anew because the mask has changed.
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = key;
    }
}

// --- shapes ---------------------------------------------------------------------------------------

bool BlockShape::MaySolid() const {
    return parts.size() == 1 && parts[0].mesh == engine::render::PrimitiveMesh::Box && parts[0].colour.a >= 1;
}

std::vector<BlockPart> BlockGeometry::PartsOf(
    const engine::Transform& block, const std::string& blockName,
    const std::function<std::string(const engine::Transform& child)>& variantName) {
    std::vector<BlockPart> parts;
    // Starting from the identity leaves the block's own placement out, so equal blocks in
    // different places give equal parts and can share a shape.
    CollectParts(block, engine::Matrix4x4(1.0f), blockName, true, parts, &variantName);
    return parts;
}

std::string BlockGeometry::ShapeKey(const BlockShape& shape) {
    // Names end in a zero byte and the other fields have fixed sizes, so neighbouring fields
    // cannot run together. Floats are compared by their bytes: matrices that differ by a rounding
    // error give separate shapes.
    std::string key = shape.name;
    key.push_back('\0');
    for (const BlockPart& p : shape.parts) {
        key.push_back(static_cast<char>(p.mesh));
        key.append(reinterpret_cast<const char*>(&p.colour), sizeof p.colour);
        key.append(reinterpret_cast<const char*>(&p.local), sizeof p.local);
        key.append(p.name);
        key.push_back('\0');
    }
    return key;
}

// One opaque box whose placement in its layer maps the unit box onto the cell's cube.
bool BlockGeometry::FillsCell(const std::vector<BlockPart>& parts, const engine::Matrix4x4& blockInLayer,
                              const Core::Vector3Int& cell, float cellSize) {
    if (parts.size() != 1 || parts[0].mesh != engine::render::PrimitiveMesh::Box || parts[0].colour.a < 1)
        return false;
    const engine::Matrix4x4 m = blockInLayer * parts[0].local;
    const float tolerance = 1e-4f * cellSize;
    // Each column is where one box edge ends up. It must have length cellSize along one axis and
    // be zero on the others, and no two columns may share an axis. Quarter turns and mirrored
    // boxes pass; a 45 degree turn at cell size 1 gives entries near 0.707 and fails.
    bool used[3] = {false, false, false};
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
        if (axis < 0 || used[axis]) return false;
        used[axis] = true;
    }
    // The box's centre must lie at the cell's coordinates times the cell size: cell (2, 0, -1) at
    // size 2 needs (4, 0, -2).
    for (int row = 0; row < 3; ++row)
        if (!Near(m[3][row], cellSize * static_cast<float>(cell[row]), tolerance)) return false;
    return true;
}

// --- the geometry ---------------------------------------------------------------------------------

BlockGeometry::BlockGeometry(std::string name, std::vector<BlockShape> shapes,
                             std::vector<LayerGeometry> layers, CellSet solid, BlockSource source)
    : name(std::move(name)),
      shapes(std::move(shapes)),
      layers(std::move(layers)),
      solidCells_(std::move(solid)),
      source_(std::move(source)) {}

BlockGeometry BlockGeometry::Collect(const engine::Transform& root, const Core::VimbleMap* map,
                                     float cellSize) {
    std::vector<BlockShape> shapes;
    std::vector<LayerGeometry> layers;
    CellSet solid;
    // Shared ownership keeps the list alive after Collect returns, and lets copies of the geometry
    // use the same one.
    auto blocks = std::make_shared<std::vector<std::vector<PlacedBlock>>>();
    std::unordered_map<std::string, int> shapeIndex;
    for (int i = 0; i < root.childCount(); ++i) {
        const engine::Transform& layerTF = *root.GetChild(i);
        // A hidden layer takes no place in the result, so positions shift: if child 0 is off,
        // child 1 becomes layers[0] with source 1.
        if (!layerTF.object().activeSelf()) continue;
        LayerGeometry& layer = layers.emplace_back();
        std::vector<PlacedBlock>& placed = blocks->emplace_back();
        layer.name = layerTF.object().name();
        layer.source = i;
        layer.position = layerTF.localPosition();
        layer.rotation = layerTF.localRotation();
        layer.scale = layerTF.localScale();
        // A quaternion and its negative are the same rotation, hence the absolute value of the dot
        // product.
        const bool layerAtOrigin =
            engine::math::IsZero(layer.position) && engine::math::IsZero(layer.scale - 1.0f) &&
            std::fabs(std::fabs(glm::dot(layer.rotation, engine::math::Identity())) - 1) < 1e-6f;
        const Core::VimbleLayer* records = map ? (*map)[i] : nullptr;
        for (int j = 0; j < layerTF.childCount(); ++j) {
            const engine::Transform& blockTF = *layerTF.GetChild(j);
            if (!blockTF.object().activeSelf()) continue;
            BlockShape shape{blockTF.object().name(), PartsOf(blockTF, blockTF.object().name())};
            // Blocks that draw nothing are dropped, but j still counts them, so record keeps
            // pointing at the right entry.
            if (shape.parts.empty()) continue;
            PlacedBlock block;
            block.record = j;
            block.position = blockTF.localPosition();
            block.rotation = blockTF.localRotation();
            block.scale = blockTF.localScale();
            // A child beyond the end of the layer's records has no known cell and so stays
            // non-solid.
            const Core::VimbleBlock* record = records && j < records->BlockCount()
                                                  ? records->Blocks[static_cast<size_t>(j)].get()
                                                  : nullptr;
            if (record && layerAtOrigin &&
                FillsCell(shape.parts, LocalMatrix(blockTF), record->Position(), cellSize)) {
                block.solid = true;
                block.cell = record->Position();
                solid.Insert(block.cell);
            }
            // The next free index is offered with the key; if the key is known, the earlier index
            // comes back and the new shape is discarded. The key must be made before the shape is
            // moved from.
            const auto [it, added] = shapeIndex.emplace(ShapeKey(shape), static_cast<int>(shapes.size()));
            if (added) shapes.push_back(std::move(shape));
            block.shape = it->second;
            placed.push_back(block);
        }
        layer.blocks = placed.size();
    }
    std::string name = root.object().name();
    return BlockGeometry(std::move(name), std::move(shapes), std::move(layers), std::move(solid),
                         [blocks](const BlockVisitor& visit) {
                             for (size_t l = 0; l < blocks->size(); ++l)
                                 for (const PlacedBlock& b : (*blocks)[l])
                                     visit(l, b);
                         });
}

void BlockGeometry::ForEachBlock(const BlockVisitor& visit) const {
    // A default-constructed geometry has no source, and calling an empty function would throw.
    if (source_) source_(visit);
}

engine::Matrix4x4 BlockGeometry::Placement(const LayerGeometry& layer, const PlacedBlock& block) {
    // The block's matrix applies first, then the layer's: a block at x 2 in an unrotated layer at
    // x 10 with scale 3 ends at x 16.
    return engine::math::TRS(layer.position, layer.rotation, layer.scale) *
           engine::math::TRS(block.position, block.rotation, block.scale);
}

size_t BlockGeometry::BlockCount() const {
    // Adds up the stored counts instead of running the source, which may have to make every block
    // again.
    size_t n = 0;
    for (const LayerGeometry& layer : layers)
        n += layer.blocks;
    return n;
}

}  // namespace VimbleMapEditor::Export
