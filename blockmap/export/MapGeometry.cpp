#include "blockmap/export/MapGeometry.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/placement/BlockPlacement.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "blockmap/scene/special/AdaptiveBlock.h"
#include "blockmap/scene/special/RandomBlock.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace VimbleMapEditor::Export {

namespace {

using Core::VimbleBlock;

// The variant `k` of the special block on `templateRoot`, or null.
const engine::SceneObject* Variant(const engine::SceneObject& templateRoot, size_t k) {
    if (const auto* adaptive = templateRoot.Find<Core::AdaptiveBlock>())
        return k < adaptive->Templates().size() ? adaptive->Templates()[k].Template.Get() : nullptr;
    if (const auto* random = templateRoot.Find<Core::RandomBlock>())
        return k < random->Templates().size() ? random->Templates()[k].Get() : nullptr;
    return nullptr;
}

// Special blocks name the copy of the variant they chose by its number: the variant's own name, or
// empty for any other child.
std::string VariantName(const engine::SceneObject* templateRoot, const engine::Transform& child) {
    if (!templateRoot) return {};
    const std::string& name = child.object().name();
    size_t k = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), k);
    if (ec != std::errc() || end != name.data() + name.size() || name.empty()) return {};
    const engine::SceneObject* variant = Variant(*templateRoot, k);
    return variant ? variant->name() : std::string();
}

// What the renderer copies for a palette index: the entry's template, else the fallback.
struct Entry {
    const engine::SceneObject* source = nullptr;  // null: an empty object
    bool special = false;                         // the copy carries special blocks: read each block's own
    bool known = false;                           // an ordinary template's kind of block is known
    int shape = -1;                               // and is this one (-1: it draws nothing)
    engine::Vector3 scale{1, 1, 1};               // a copy's local scale
};

bool CarriesSpecialBlocks(const engine::SceneObject* root) {
    if (!root) return false;
    for (const auto& c : root->components())
        if (dynamic_cast<const Core::VBlock*>(c.get())) return true;
    return false;
}

// What the source needs to place blocks again from the records.
struct Placing {
    Core::VimbleMap* map = nullptr;
    std::vector<int> shownLayers;    // the map layer of each geometry layer
    std::vector<Entry> entries;      // per palette index, then the fallback's
    std::vector<int> specialShapes;  // the kind of each block of a special template in shown layers
    std::vector<std::vector<BlockPart>> solidCandidates;  // per kind: its parts when it may be solid
    float cell = 1, pivot = 0;

    // The entry the renderer copies for the block (Template(k): the palette's, else the fallback).
    size_t EntryOf(const VimbleBlock* block) const {
        const int32_t k = block ? block->Index() : -1;
        const size_t fallback = entries.size() - 1;
        return k >= 0 && static_cast<size_t>(k) < fallback && entries[static_cast<size_t>(k)].source
                   ? static_cast<size_t>(k)
                   : fallback;
    }
    // Where the renderer places the block's copy (BlockPlacement, as VimbleRenderer does).
    PlacedBlock Place(const VimbleBlock* block, const Entry& entry, int shape, int32_t j) const {
        PlacedBlock b;
        b.shape = shape;
        b.record = j;
        b.position = Core::BlockPlacement::LocalPosition(block, cell, pivot);
        // As a transform keeps it (normalised), to the bit.
        b.rotation = glm::normalize(Core::BlockPlacement::QuarterTurns(block ? block->RotZ() : 0));
        b.scale = entry.scale;
        const std::vector<BlockPart>& parts = solidCandidates[static_cast<size_t>(shape)];
        if (block && !parts.empty() &&
            BlockGeometry::FillsCell(parts, engine::math::TRS(b.position, b.rotation, b.scale),
                                     block->Position(), cell)) {
            b.solid = true;
            b.cell = block->Position();
        }
        return b;
    }
};

}  // namespace

BlockGeometry MapGeometry::Build(Core::VimbleMap& map, Core::VimblePalette& palette, float cellSize,
                                 const std::function<void(float)>& progress) {
    engine::Engine engine;
    engine::Scene& scene = engine.scene();
    engine::SceneObject* root = scene.CreateObject(map.name.empty() ? "Map" : map.name);
    auto* renderer = root->AddComponent<Core::VimbleRenderer>();
    renderer->SetMode(Core::VimbleRendererMode::Release);
    renderer->SetPalette(&palette);
    renderer->SetCellSize(cellSize);
    renderer->SetMap(&map);

    auto placing = std::make_shared<Placing>();
    Placing& p = *placing;
    p.map = &map;
    p.cell = renderer->CellSize();
    p.pivot = Core::BlockPlacement::PivotOffset(renderer->TemplatePivot(), p.cell);
    const int32_t count = std::max(0, palette.Count());
    p.entries.resize(static_cast<size_t>(count) + 1);
    for (int32_t k = 0; k <= count; ++k) {
        Entry& e = p.entries[static_cast<size_t>(k)];
        e.source = k < count ? palette[k] : palette.Failback();
        e.special = CarriesSpecialBlocks(e.source);
        e.scale = renderer->GetTemplateLocalScale(e.source ? &e.source->transform() : nullptr);
    }

    std::vector<BlockShape> shapes;
    std::unordered_map<std::string, int> shapeIndex;
    std::vector<LayerGeometry> layers;
    CellSet solid;
    solid.Reserve(static_cast<size_t>(std::max(0, map.GetBlockCount())));

    // The kind of block a fresh copy turned out to be, named after its template and the variants
    // its special blocks chose.
    const auto kindOf = [&](const engine::Transform& copy, const engine::SceneObject* source) {
        const std::string name = source ? source->name() : std::string("Empty");
        BlockShape shape{name, BlockGeometry::PartsOf(copy, name, [source](const engine::Transform& child) {
                             return VariantName(source, child);
                         })};
        if (shape.parts.empty()) return -1;
        for (const engine::Transform* child : copy.children())
            if (child->object().activeSelf())
                if (std::string v = VariantName(source, *child); !v.empty()) shape.name += ": " + v;
        const auto [it, added] =
            shapeIndex.emplace(BlockGeometry::ShapeKey(shape), static_cast<int>(shapes.size()));
        if (added) {
            p.solidCandidates.push_back(shape.MaySolid() ? shape.parts : std::vector<BlockPart>{});
            shapes.push_back(std::move(shape));
        }
        return it->second;
    };
    // A copy made, read and destroyed, as the renderer makes it (hooks included). A scene that runs
    // no frames keeps a start entry, and with it a life token, for every component switched on: the
    // copies are gone, so their entries are let go every few thousand copies.
    size_t copies = 0;
    const auto copyOf = [&](VimbleBlock* record, engine::Transform* layerTF, const Entry& entry) {
        engine::Transform* copy = renderer->SpawnBlockTF(record, layerTF, 0, true);
        const int shape = copy ? kindOf(*copy, entry.source) : -1;
        if (copy) scene.DestroyImmediate(&copy->object());
        if (++copies % 4096 == 0) scene.RunStarts();
        return shape;
    };

    // In the renderer's order (layers, then blocks), hidden layers included: their special blocks
    // draw from the shared random source as a build's do.
    constexpr size_t kReportEvery = 4096;
    const float records = static_cast<float>(std::max(1, map.GetBlockCount()));
    size_t read = 0;
    for (int i = 0; i < map.LayerCount(); ++i) {
        Core::VimbleLayer* layer = map[i];
        engine::Transform* layerTF = renderer->SpawnLayerTF(layer, i);
        const bool shown = !layer || layer->Visible;
        if (shown) {
            p.shownLayers.push_back(i);
            LayerGeometry& drawn = layers.emplace_back();
            drawn.name = layerTF->object().name();
            drawn.source = i;
        }
        if (!layer) continue;
        for (size_t j = 0; j < layer->Blocks.size(); ++j) {
            if (progress && ++read % kReportEvery == 0)
                progress(std::min(1.0f, static_cast<float>(read) / records));
            VimbleBlock* record = layer->Blocks[j].get();
            Entry& entry = p.entries[p.EntryOf(record)];
            int shape;
            if (entry.special) {
                shape = copyOf(record, layerTF, entry);
                if (!shown) continue;
                p.specialShapes.push_back(shape);
            } else {
                if (!shown) continue;
                if (!entry.known) {
                    entry.shape = copyOf(record, layerTF, entry);
                    entry.known = true;
                }
                shape = entry.shape;
            }
            if (shape < 0) continue;
            ++layers.back().blocks;
            const PlacedBlock b = p.Place(record, entry, shape, static_cast<int32_t>(j));
            if (b.solid) solid.Insert(b.cell);
        }
    }
    if (progress) progress(1.0f);

    return BlockGeometry(root->name(), std::move(shapes), std::move(layers), std::move(solid),
                         [placing](const BlockGeometry::BlockVisitor& visit) {
                             const Placing& q = *placing;
                             size_t special = 0;
                             for (size_t l = 0; l < q.shownLayers.size(); ++l) {
                                 const Core::VimbleLayer* layer = (*q.map)[q.shownLayers[l]];
                                 if (!layer) continue;
                                 for (size_t j = 0; j < layer->Blocks.size(); ++j) {
                                     const VimbleBlock* record = layer->Blocks[j].get();
                                     const Entry& entry = q.entries[q.EntryOf(record)];
                                     const int shape =
                                         entry.special ? q.specialShapes[special++] : entry.shape;
                                     if (shape >= 0)
                                         visit(l, q.Place(record, entry, shape, static_cast<int32_t>(j)));
                                 }
                             }
                         });
}

}  // namespace VimbleMapEditor::Export
