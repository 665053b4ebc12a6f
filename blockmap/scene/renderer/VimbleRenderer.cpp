#include "blockmap/scene/renderer/VimbleRenderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "blockmap/core/NullAlertAttribute.h"
#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/placement/BlockPlacement.h"
#include "blockmap/scene/placement/DestroyChildren.h"
#include "blockmap/scene/special/VBlock.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/StaticGroup.h"

namespace VimbleMapEditor::Core {

using engine::Transform;
using engine::Vector3;

std::array<engine::Collider*, VimbleRenderer::COL_CACHE_SIZE> VimbleRenderer::ColCache{};

namespace {

// The chunks a layer is drawn in: 32 cells along each axis, so that a one-block edit prepares a few
// thousand blocks again, and a full-size map is drawn in a few dozen chunks.
constexpr float kChunkCells = 32.0f;

// "B" or "V" followed by the palette index, without allocating.
class BlockName {
  public:
    BlockName(char prefix, int32_t index) {
        text_[0] = prefix;
        const auto [end, ec] = std::to_chars(text_ + 1, text_ + sizeof text_, index);
        size_ = static_cast<size_t>(end - text_);
    }
    std::string_view view() const { return {text_, size_}; }
    // Names are a few characters long: comparing them in place beats a call to memcmp.
    bool Names(const std::string& name) const {
        if (name.size() != size_) return false;
        for (size_t i = 0; i < size_; ++i)
            if (name[i] != text_[i]) return false;
        return true;
    }

  private:
    char text_[16];
    size_t size_ = 0;
};

// The component as a special block, or null. Whether a component type is one is asked of the C++
// type once per component type: a scene holds a few dozen types and a map a million blocks.
VBlock* AsSpecialBlock(engine::Component* c) {
    static std::vector<std::pair<const engine::ComponentType*, bool>> known;
    const engine::ComponentType* type = &c->type();
    for (const auto& [t, special] : known)
        if (t == type) return special ? static_cast<VBlock*>(c) : nullptr;
    VBlock* v = dynamic_cast<VBlock*>(c);
    known.emplace_back(type, v != nullptr);
    return v;
}

bool NearlyZero(float v) {
    return std::fabs(v) < 1e-6f;
}

// Sets what differs only, so that a reload that changes nothing marks nothing as moved.
bool SetPlacement(Transform& t, const Vector3& position, const engine::Quaternion& rotation,
                  const Vector3& scale) {
    bool changed = false;
    if (t.localPosition() != position) {
        t.SetLocalPosition(position);
        changed = true;
    }
    if (t.localRotation() != rotation) {
        t.SetLocalRotation(rotation);
        changed = true;
    }
    if (t.localScale() != scale) {
        t.SetLocalScale(scale);
        changed = true;
    }
    return changed;
}

}  // namespace

void VimbleRenderer::Reflect(engine::TypeBuilder& b) {
    b.Field("m_Map", &VimbleRenderer::m_Map)
        .With<NullAlertAttribute>()
        .Field("m_Palette", &VimbleRenderer::m_Palette)
        .With<NullAlertAttribute>()
        .Field("m_CellSize", &VimbleRenderer::m_CellSize)
        .Field("m_TemplateScale", &VimbleRenderer::m_TemplateScale)
        .Field("m_TemplatePivot", &VimbleRenderer::m_TemplatePivot)
        .Field("m_Mode", &VimbleRenderer::m_Mode);
}

// --- properties -------------------------------------------------------------------------------

bool VimbleRenderer::Editable() const {
    return Map() && Palette();
}
VimbleMap* VimbleRenderer::Map() const {
    return m_Map.Get();
}
VimblePalette* VimbleRenderer::Palette() const {
    return m_Palette.Get();
}
float VimbleRenderer::CellSize() const {
    return std::max(m_CellSize, CELL_SIZE_MIN);
}
void VimbleRenderer::SetMap(VimbleMap* map) {
    m_Map = map;
}
void VimbleRenderer::SetPalette(VimblePalette* palette) {
    m_Palette = palette;
}

bool VimbleRenderer::InValidScene() const {
    return HasObject() && scene().engine() != nullptr;
}

engine::EditorFlags VimbleRenderer::GetItemFlag(VimbleRendererMode mode) {
    return mode == VimbleRendererMode::Develop ? engine::EditorFlags::NotEditable : engine::EditorFlags::None;
}

bool VimbleRenderer::IsVblock(const Transform* blockTF) {
    return blockTF && !blockTF->object().name().empty() && blockTF->object().name()[0] == 'V';
}

void VimbleRenderer::DestroyAllChirldrenImmediate(Transform* target) {
    DestroyChildrenImmediate(target);
}

Vector3 VimbleRenderer::GetTemplateLocalScale(const Transform* templateTF) const {
    return BlockPlacement::TemplateLocalScale(m_TemplateScale, templateTF, CellSize());
}

engine::SceneObject* VimbleRenderer::Template(int paletteIndex) const {
    const VimblePalette* palette = Palette();
    if (!palette) return nullptr;
    if (engine::SceneObject* t = (*palette)[paletteIndex]) return t;
    return palette->Failback();
}

// --- building ---------------------------------------------------------------------------------

void VimbleRenderer::ReloadAll(bool forceRespawn) {
    ReloadAll(forceRespawn, {});
}

void VimbleRenderer::ReloadAll(bool forceRespawn, const ProgressCallback& progress) {
    VimbleMap* map = Map();
    if (!map || !Palette() || !InValidScene()) return;
    if (forceRespawn) DestroyAllChirldrenImmediate(&transform());
    constexpr int kReportEvery = 4096;
    const float total = static_cast<float>(std::max(1, map->GetBlockCount()));
    int spawned = 0;
    for (int i = 0; i < map->LayerCount(); ++i) {
        VimbleLayer* layer = (*map)[i];
        Transform* layerTF = SpawnLayerTF(layer, i);
        if (!layer) continue;
        const auto stillThere = [&] {
            return i < map->LayerCount() && map->Layers()[static_cast<size_t>(i)].get() == layer;
        };
        for (int j = 0; j < layer->BlockCount(); ++j) {
            // A reload mostly reuses objects, and walking a hundred thousand of them is bound by memory:
            // fetch the objects a few blocks ahead (first the transform, then the object it names).
            if (const Transform* ahead = layerTF->GetChild(j + 16)) __builtin_prefetch(ahead);
            if (const Transform* ahead = layerTF->GetChild(j + 8)) __builtin_prefetch(&ahead->object());
            VimbleBlock* block = layer->Blocks[static_cast<size_t>(j)].get();
            const size_t countBefore = layer->Blocks.size();
            SpawnBlockTF(block, layerTF, j, forceRespawn);
            if (progress && ++spawned % kReportEvery == 0)
                progress(std::min(1.0f, static_cast<float>(spawned) / total));
            if (!stillThere()) break;                           // a hook took the layer away
            if (layer->Blocks.size() == countBefore) continue;  // the common case: hooks moved nothing
            // A layer-fixing block moved its record (and object) to another layer: the record behind
            // it now sits at j, so j is visited again.
            if (j < layer->BlockCount() && layer->Blocks[static_cast<size_t>(j)].get() != block) --j;
        }
    }
    if (progress) progress(1.0f);
}

Transform* VimbleRenderer::SpawnLayerTF(VimbleLayer* layer, int layerIndex) {
    Transform& root = transform();
    Transform* t = layerIndex >= 0 && layerIndex < root.childCount() ? root.GetChild(layerIndex) : nullptr;
    if (!t) t = &scene().CreateObject(layer ? layer->LayerName : VimbleLayer().LayerName, &root)->transform();
    SetPlacement(*t, {0, 0, 0}, engine::Quaternion(1, 0, 0, 0), {1, 1, 1});
    engine::SceneObject& obj = t->object();
    obj.SetEditorFlags(GetItemFlag(m_Mode));
    // The group goes on before the layer may be switched off, so that it is enabled with it.
    auto* group = obj.Find<engine::render::StaticGroup>();
    if (!group) group = obj.AddComponent<engine::render::StaticGroup>();
    const float cell = CellSize();
    if (group->gridCell != cell) group->gridCell = cell;
    if (group->chunkSize != kChunkCells * cell) group->chunkSize = kChunkCells * cell;
    const bool visible = layer ? layer->Visible : true;
    if (obj.activeSelf() != visible) obj.SetActive(visible);
    return t;
}

bool VimbleRenderer::Place(Transform& t, const VimbleBlock* block, const Transform* templateTF) const {
    const float cell = CellSize();
    const Vector3 position =
        BlockPlacement::LocalPosition(block, cell, BlockPlacement::PivotOffset(m_TemplatePivot, cell));
    const engine::Quaternion& rotation = BlockPlacement::QuarterTurns(block ? block->RotZ() : 0);
    return SetPlacement(t, position, rotation, GetTemplateLocalScale(templateTF));
}

Transform* VimbleRenderer::SpawnBlockTF(VimbleBlock* block, Transform* layerTF, int index,
                                        bool forceRespawn) {
    if (!layerTF) return nullptr;
    const int32_t k = block ? block->Index() : -1;
    engine::SceneObject* blockTemplate = Template(k);
    const BlockName nameB('B', k), nameV('V', k);

    Transform* t = nullptr;
    if (index >= 0 && index < layerTF->childCount() && !forceRespawn) {
        t = layerTF->GetChild(index);
        const std::string& name = t->object().name();
        if (!nameB.Names(name) && !nameV.Names(name)) forceRespawn = true;
    }
    if (forceRespawn && t) {
        scene().DestroyImmediate(&t->object());
        t = nullptr;
    }
    bool fresh = false;
    if (!t && blockTemplate) {
        t = &scene().Instantiate(*blockTemplate, layerTF)->transform();
        fresh = true;
    }
    if (!t) t = &scene().CreateObject(std::string(nameB.view()), layerTF)->transform();

    engine::SceneObject& obj = t->object();
    if (!obj.activeSelf()) obj.SetActive(true);
    const engine::EditorFlags flags = GetItemFlag(m_Mode);
    if (obj.editorFlags() != flags) obj.SetEditorFlags(flags);
    // Query-only colliders in the physics world follow the objects they are on.
    Place(*t, block, blockTemplate ? &blockTemplate->transform() : nullptr);
    if (index >= 0) {
        if (layerTF->GetChild(index) != t) t->SetSiblingIndex(index);
    } else if (layerTF->GetChild(layerTF->childCount() - 1) != t) {
        t->MoveToLastSibling();
    }
    if (!fresh) return t;

    // Hooks may remove components and children; whatever they destroy is skipped. Most copies have
    // one special block at most: their references sit here, not on the heap.
    std::array<engine::Ref<VBlock>, 4> firstHooks;
    std::vector<engine::Ref<VBlock>> moreHooks;
    size_t hookCount = 0;
    for (const auto& c : obj.components()) {
        VBlock* v = AsSpecialBlock(c.get());
        if (!v || c->IsBeingDestroyed()) continue;
        if (hookCount < firstHooks.size())
            firstHooks[hookCount] = v;
        else
            moreHooks.emplace_back(v);
        ++hookCount;
    }
    if (hookCount == 0) {
        obj.SetName(std::string(nameB.view()));
    } else {
        obj.SetName(std::string(nameV.view()));
        engine::Ref<engine::SceneObject> alive(&obj);
        for (size_t i = 0; i < hookCount; ++i) {
            const engine::Ref<VBlock>& hook =
                i < firstHooks.size() ? firstHooks[i] : moreHooks[i - firstHooks.size()];
            if (VBlock* v = hook.Get()) v->OnBlockLoaded(this, block);
        }
        if (!alive) return nullptr;
    }
    RespawnEditColliderForBlock(t);
    return t;
}

void VimbleRenderer::RespawnEditColliderForBlock(Transform* blockTF) {
    if (!blockTF || !Map() || m_Mode != VimbleRendererMode::Develop) return;
    engine::SceneObject& obj = blockTF->object();
    EditorColCache.clear();
    for (engine::BoxCollider* c : obj.FindAll<engine::BoxCollider>())
        EditorColCache.push_back(c);
    for (Transform* child : blockTF->children())
        for (engine::BoxCollider* c : child->object().FindAllInChildren<engine::BoxCollider>(false))
            EditorColCache.push_back(c);
    for (engine::BoxCollider* c : EditorColCache)
        scene().DestroyImmediate(c);
    EditorColCache.clear();

    auto* collider = obj.AddComponent<engine::BoxCollider>();
    collider->queryOnly = true;
    const float cell = CellSize();
    Vector3 scale = blockTF->localScale();
    for (int a = 0; a < 3; ++a)
        if (NearlyZero(scale[a])) scale[a] = 0.0001f;
    collider->size = Vector3(cell) / scale;
    float c = 0;
    if (m_TemplatePivot == VimbleTemplatePivotMode::Top) c = -0.5f * collider->size.y;
    if (m_TemplatePivot == VimbleTemplatePivotMode::Bottom) c = 0.5f * collider->size.y;
    collider->center = {0, c, 0};
}

// --- editing ----------------------------------------------------------------------------------

Transform* VimbleRenderer::GetLayerTF(int index) const {
    if (!HasObject()) return nullptr;
    return transform().GetChild(index);
}

Transform* VimbleRenderer::GetBlockTF(int layerIndex, int blockIndex) const {
    Transform* layerTF = GetLayerTF(layerIndex);
    return layerTF ? layerTF->GetChild(blockIndex) : nullptr;
}

bool VimbleRenderer::GetLayerVisible(int index) const {
    const Transform* t = GetLayerTF(index);
    return t && t->object().activeSelf();
}

void VimbleRenderer::SetLayerVisible(int index, bool visible) {
    if (Transform* t = GetLayerTF(index)) t->object().SetActive(visible);
    if (VimbleMap* map = Map())
        if (VimbleLayer* layer = (*map)[index]) layer->Visible = visible;
}

void VimbleRenderer::AddLayer() {
    VimbleMap* map = Map();
    if (!map) return;
    map->AddLayer("New Layer");
    SpawnLayerTF(map->Layers().back().get(), map->LayerCount() - 1);
}

VimbleBlock* VimbleRenderer::AddBlock(int layerIndex, int paletteIndex, const Vector3Int& pos, int rotZ) {
    VimbleMap* map = Map();
    if (!map) return nullptr;
    return AddBlock((*map)[layerIndex], layerIndex, paletteIndex, pos, rotZ);
}

VimbleBlock* VimbleRenderer::AddBlock(VimbleLayer* layer, int layerIndex, int paletteIndex,
                                      const Vector3Int& pos, int rotZ) {
    if (!layer) return nullptr;
    VimbleMap* map = Map();
    const bool indexed = map && (*map)[layerIndex] == layer && index_.IsCurrent(*map);
    auto block = std::make_unique<VimbleBlock>();
    block->SetPosition(pos);
    block->SetIndex(paletteIndex);
    block->SetRotZ(rotZ);
    VimbleBlock* added = block.get();
    layer->Blocks.push_back(std::move(block));
    if (indexed) index_.Appended(*map, layerIndex);
    Transform* t = SpawnBlockTF(added, GetLayerTF(layerIndex), layer->BlockCount() - 1, true);
    RespawnEditColliderForBlock(t);
    return added;
}

void VimbleRenderer::RemoveBlock(int layerIndex, int blockIndex) {
    VimbleMap* map = Map();
    VimbleLayer* layer = map ? (*map)[layerIndex] : nullptr;
    if (!layer) return;
    Transform* t = GetBlockTF(layerIndex, blockIndex);
    if (blockIndex < 0 || !t || blockIndex >= layer->BlockCount()) return;
    layer->Blocks.erase(layer->Blocks.begin() + blockIndex);
    scene().DestroyImmediate(&t->object());
}

void VimbleRenderer::RemoveBlock(int layerIndex, const VimbleBlock* block) {
    VimbleMap* map = Map();
    VimbleLayer* layer = map ? (*map)[layerIndex] : nullptr;
    if (!layer || !block) return;
    const auto it = std::find_if(layer->Blocks.begin(), layer->Blocks.end(),
                                 [&](const std::unique_ptr<VimbleBlock>& b) { return b.get() == block; });
    if (it == layer->Blocks.end()) return;
    RemoveBlock(layerIndex, static_cast<int>(it - layer->Blocks.begin()));
}

void VimbleRenderer::RespawnBlock(int layerIndex, int blockIndex, VimbleBlock* block) {
    VimbleMap* map = Map();
    VimbleLayer* layer = map ? (*map)[layerIndex] : nullptr;
    if (!block || !layer) return;
    Transform* t = GetBlockTF(layerIndex, blockIndex);
    if (blockIndex < 0 || !t || blockIndex >= layer->BlockCount()) return;
    Transform* layerTF = t->parent();
    scene().DestroyImmediate(&t->object());
    RespawnEditColliderForBlock(SpawnBlockTF(block, layerTF, blockIndex, true));
}

// --- lookups ----------------------------------------------------------------------------------

BlockLocation VimbleRenderer::GetBlockIndex(const Vector3Int& pos, int layerIndex, bool visibleLayerOnly) {
    VimbleMap* map = Map();
    if (!map || pos.y < 0) return {};
    if (m_Mode == VimbleRendererMode::Develop) return ProbeDevelop(pos, layerIndex, visibleLayerOnly);
    if (lookupPath_ == LookupPath::LinearWalk)
        return VimbleBlockIndex::LinearWalk(*map, pos, layerIndex, visibleLayerOnly);
    return index_.Find(*map, pos, layerIndex, visibleLayerOnly);
}

BlockLocation VimbleRenderer::ProbeDevelop(const Vector3Int& pos, int layerIndex, bool visibleLayerOnly) {
    if (!InValidScene()) return {};
    const float cell = CellSize();
    const Vector3 centre = transform().ToWorldPoint(cell * Vector3(pos));
    const int hits = engine::PhysicsWorld::For(scene()).QuerySphere(
        centre, 0.1f * cell, ColCache.data(), COL_CACHE_SIZE, engine::PhysicsWorld::kAllLayers, false);
    const Transform* taken = nullptr;
    int layer = -1;
    for (int i = 0; i < hits && !taken; ++i) {
        const Transform& blockTF = ColCache[static_cast<size_t>(i)]->transform();
        if (!IsBlockTF(&blockTF)) continue;
        const Transform* layerTF = blockTF.parent();
        if (visibleLayerOnly && !layerTF->object().activeSelf()) continue;
        const int l = layerTF->siblingIndex();
        if (layerIndex < 0 || l == layerIndex) {
            taken = &blockTF;
            layer = l;
        }
    }
    if (!taken) return {};
    const int b = taken->siblingIndex();
    const VimbleLayer* mapLayer = (*Map())[layer];
    if (!mapLayer || b >= mapLayer->BlockCount()) return {};
    return {layer, b, mapLayer->Blocks[static_cast<size_t>(b)].get()};
}

std::pair<VimbleBlock*, Transform*> VimbleRenderer::GetBlockAndBlockTF(int layerIndex, int blockIndex) const {
    VimbleMap* map = Map();
    const VimbleLayer* layer = map ? (*map)[layerIndex] : nullptr;
    if (!layer || blockIndex < 0 || blockIndex >= layer->BlockCount()) return {nullptr, nullptr};
    Transform* layerTF = GetLayerTF(layerIndex);
    if (!layerTF || blockIndex >= layerTF->childCount()) return {nullptr, nullptr};
    VimbleBlock* block = layer->Blocks[static_cast<size_t>(blockIndex)].get();
    if (!block) return {nullptr, nullptr};
    return {block, layerTF->GetChild(blockIndex)};
}

bool VimbleRenderer::IsBlockTF(const Transform* blockTF) const {
    if (!blockTF || !HasObject()) return false;
    const Transform* layerTF = blockTF->parent();
    return layerTF && layerTF->parent() == &transform();
}

}  // namespace VimbleMapEditor::Core
