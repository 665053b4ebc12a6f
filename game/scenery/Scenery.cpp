/*
 * Build does all the work: it copies the stored map, lets a renderer on a fresh "Map" child turn
 * the copy into objects, then sets up each layer's static group and strips physics from the
 * result. The component owns the copy while the renderer is given a bare pointer to it, so the
 * copy has to live as long as that renderer. Calling Build again replaces both.
 */
#include "game/scenery/Scenery.h"

#include <algorithm>
#include <vector>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/StaticGroup.h"

namespace firebrigade {

using VimbleMapEditor::Core::VimbleBlock;
using VimbleMapEditor::Core::VimbleLayer;
using VimbleMapEditor::Core::VimbleMap;
using VimbleMapEditor::Core::VimbleRenderer;
using VimbleMapEditor::Core::VimbleRendererMode;

namespace {

// The renderer writes into the records it builds (random choices, adaptive rotations): it gets a
// copy, so that the asset the content store keeps stays what its file holds.
std::unique_ptr<VimbleMap> CopyOf(const VimbleMap& source) {
    auto copy = std::make_unique<VimbleMap>();
    copy->name = source.name;
    for (const auto& layer : source.Layers()) {
        if (!layer) {
            // Empty layers and, below, empty blocks are kept as null entries, so that every index
            // means the same in the copy as in the source. Build relies on this when it looks up a
            // layer by its number.
            copy->Layers().push_back(nullptr);
            continue;
        }
        auto& to = copy->Layers().emplace_back(std::make_unique<VimbleLayer>());
        to->LayerName = layer->LayerName;
        to->Visible = layer->Visible;
        to->Blocks.reserve(layer->Blocks.size());
        for (const auto& block : layer->Blocks)
            to->Blocks.push_back(block ? std::make_unique<VimbleBlock>(*block) : nullptr);
    }
    return copy;
}

// Removes every collider and rigid body below `root`; returns how many there were.
int StripPhysics(engine::Scene& scene, engine::Transform& root) {
    // Components are gathered over the whole tree, `root` included, before the first is destroyed,
    // so the walk never runs over objects that are changing under it.
    std::vector<engine::Component*> colliders, bodies;
    std::vector<engine::Transform*> stack{&root};
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        for (engine::Collider* c : t->object().FindAll<engine::Collider>())
            colliders.push_back(c);
        for (engine::Rigidbody* b : t->object().FindAll<engine::Rigidbody>())
            bodies.push_back(b);
        for (int i = 0; i < t->childCount(); ++i)
            stack.push_back(t->GetChild(i));
    }
    // Colliders first: a body goes after every collider that may hang on it.
    for (engine::Component* c : colliders)
        scene.DestroyImmediate(c);
    for (engine::Component* b : bodies)
        scene.DestroyImmediate(b);
    return static_cast<int>(colliders.size() + bodies.size());
}

}  // namespace

void Scenery::Reflect(engine::TypeBuilder& b) {
    b.Field("map", &Scenery::map)
        .Field("palette", &Scenery::palette)
        .Field("cellSize", &Scenery::cellSize)
        .Field("seed", &Scenery::seed)
        .Field("chunkCells", &Scenery::chunkCells)
        .Field("castingLayers", &Scenery::castingLayers);
}

// Defined here and not in the header because `built_` is a unique_ptr to a type the header only
// declares; destroying it needs the full VimbleMap.
Scenery::Scenery() = default;
Scenery::~Scenery() = default;

VimbleRenderer* Scenery::renderer() const {
    return renderer_.Get();
}

void Scenery::OnCreated() {
    Build();
}

void Scenery::Build() {
    const std::string where = "Scenery '" + object().name() + "'";
    // This return comes before anything is torn down, so an earlier build stays in place when the
    // map or palette has since been unset.
    if (!map || !palette) {
        engine::Log::Warning(where + ": " + (!map ? "no map" : "no palette") + " set, nothing is drawn");
        return;
    }
    engine::Scene& scene = this->scene();
    // The old renderer goes before `built_` is replaced, since the assignment frees the map that
    // renderer was given.
    if (renderer_) scene.DestroyImmediate(&renderer_->object());
    built_ = CopyOf(*map);

    engine::SceneObject* root = scene.CreateObject("Map", &transform());
    root->SetEditorFlags(engine::EditorFlags::DontSave | engine::EditorFlags::NotEditable);
    auto* r = root->AddComponent<VimbleRenderer>();
    r->SetMode(VimbleRendererMode::Release);
    r->SetCellSize(cellSize);
    r->SetMap(built_.get());
    r->SetPalette(palette.Get());
    renderer_ = r;

    // The seed and the restored state must enclose ReloadAll closely: a draw by other code between
    // them would come from the scenery's sequence and be forgotten afterwards.
    const engine::Random::State levelDraws = engine::Random::GetState();
    engine::Random::Seed(seed);
    r->ReloadAll(true);
    engine::Random::SetState(levelDraws);
    // From cells to world units: 8 cells of 0.4 make chunks of 3.2. A count of zero or less is
    // treated as one cell, which keeps the chunk size from collapsing to nothing.
    const float chunk = r->CellSize() * static_cast<float>(std::max(chunkCells, 1));
    for (int l = 0; l < root->transform().childCount(); ++l) {
        const engine::SceneObject& layer = root->transform().GetChild(l)->object();
        if (auto* group = layer.Find<engine::render::StaticGroup>()) {
            group->chunkSize = chunk;
            // The child's number serves as the layer's number in the copy. A null layer casts no
            // shadow, and neither does one whose name is missing from `castingLayers`.
            const VimbleLayer* stored = (*built_)[l];
            group->castShadows = stored && std::find(castingLayers.begin(), castingLayers.end(),
                                                     stored->LayerName) != castingLayers.end();
        }
    }

    blockCount_ = built_->GetBlockCount();
    if (const int stripped = StripPhysics(scene, root->transform()); stripped > 0)
        engine::Log::Warning(where + ": the palette's blocks carry " + std::to_string(stripped) +
                             " colliders and bodies; scenery is drawn only, so they were left out");
}

}  // namespace firebrigade
