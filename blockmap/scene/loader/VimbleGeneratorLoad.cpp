// The generator's loading into the scene. Its declarations are in VimbleGenerator.h; the definitions
// are here, with the rest of what works on scenes, so that the core library (and the command-line
// tool that only generates) needs neither the special blocks nor drawing.

#include <unordered_set>

#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/index/VimbleBlockIndex.h"
#include "blockmap/scene/placement/BlockPlacement.h"
#include "blockmap/scene/placement/DestroyChildren.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/StaticGroup.h"

namespace VimbleMapEditor::Core {
namespace {

// Objects of a load exist only while the scene runs: kept out of saved scenes, not editable.
constexpr engine::EditorFlags kLoadedFlags = engine::EditorFlags::DontSave | engine::EditorFlags::NotEditable;

// Whether ground fills all six neighbours of p; the first missing one ends the test.
bool Enclosed(const std::unordered_set<uint64_t>& ground, const Vector3Int& p) {
    static const Vector3Int kNeighbours[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                              {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (const Vector3Int& d : kNeighbours) {
        // Past the grid's edge (level 0's lower neighbour included) is never ground.
        const uint64_t key = VimbleBlockIndex::Key(p + d);
        if (key == VimbleBlockIndex::kOffGrid || !ground.count(key)) return false;
    }
    return true;
}

}  // namespace

engine::Vector3 VimbleGenerator::GetTemplateLocalScale(const engine::Transform* templateTF) const {
    return BlockPlacement::TemplateLocalScale(m_TemplateScale, templateTF, CellSize());
}

void VimbleGenerator::DestroyAllChildrenImmediate(engine::Transform* target) {
    DestroyChildrenImmediate(target);
}

void VimbleGenerator::GenerateAndLoad(const ProgressCallback& progress) {
    std::unique_ptr<VimbleMap> map = Generate(progress);
    if (map) Load(map.get());
}

void VimbleGenerator::Load(VimbleMap* map) {
    if (!map) {
        engine::Log::Warning("[Vimble Generator] Can not load map because map is null.");
        return;
    }
    VimblePalette* palette = Palette();
    if (!palette) {
        engine::Log::Warning("[Vimble Generator] Can not load map because no palette attached.");
        return;
    }
    if (!HasObject() || !scene().engine()) return;
    engine::Scene& scene = this->scene();
    engine::Transform& root = transform();
    DestroyAllChildrenImmediate(&root);

    const float cell = CellSize();
    const float pivotOffset = BlockPlacement::PivotOffset(m_TemplatePivot, cell);

    std::unordered_set<uint64_t> ground;
    if (m_LoadAsShell && map->LayerCount() > 0)
        if (const VimbleLayer* layer = (*map)[0])
            for (const auto& b : layer->Blocks)
                if (b) ground.insert(VimbleBlockIndex::Key(b->Position()));

    // A seed of fewer than two bytes (one that never generated) counts its missing bytes as 0.
    const int32_t seed0 = m_Seed.size() > 0 ? m_Seed[0] : 0, seed1 = m_Seed.size() > 1 ? m_Seed[1] : 0;
    engine::Random::Seed(seed0 * seed1);

    std::unordered_set<const engine::SceneObject*> special;
    for (int i = 0; i < palette->Count(); ++i)
        if (const engine::SceneObject* t = (*palette)[i]; t && t->Find<VBlock>()) special.insert(t);

    for (int l = 0; l < map->LayerCount(); ++l) {
        const VimbleLayer* layer = (*map)[l];
        const bool shell = m_LoadAsShell && l < 2;
        engine::SceneObject* layerObject =
            scene.CreateObject((layer ? layer->LayerName : VimbleLayer().LayerName) + " (don't save)", &root);
        layerObject->SetEditorFlags(kLoadedFlags);
        auto* group = layerObject->AddComponent<engine::render::StaticGroup>();
        group->gridCell = cell;
        group->chunkSize = 32 * cell;
        if (!layer) continue;
        engine::Transform& layerTF = layerObject->transform();
        for (int j = 0; j < layer->BlockCount(); ++j) {
            VimbleBlock* block = layer->Blocks[static_cast<size_t>(j)].get();
            if (!block) continue;
            if (shell && Enclosed(ground, block->Position())) continue;
            engine::SceneObject* blockTemplate = (*palette)[block->Index()];
            if (!blockTemplate) blockTemplate = palette->Failback();
            if (!blockTemplate) continue;  // neither an entry nor a fallback: nothing to show
            engine::SceneObject* copy = scene.Instantiate(*blockTemplate, &layerTF);
            copy->SetName(std::to_string(block->Index()));
            engine::Transform& t = copy->transform();
            t.SetLocalPosition(BlockPlacement::LocalPosition(block, cell, pivotOffset));
            t.SetLocalRotation(BlockPlacement::QuarterTurns(block->RotZ()));
            t.SetLocalScale(GetTemplateLocalScale(&blockTemplate->transform()));
            copy->SetEditorFlags(kLoadedFlags);
            if (!special.count(blockTemplate)) continue;
            std::vector<engine::Ref<VBlock>> hooks;
            for (VBlock* v : copy->FindAll<VBlock>())
                hooks.emplace_back(v);
            for (const auto& hook : hooks)
                if (VBlock* v = hook.Get()) v->OnBlockLoaded(nullptr, block);
        }
    }
}

}  // namespace VimbleMapEditor::Core
