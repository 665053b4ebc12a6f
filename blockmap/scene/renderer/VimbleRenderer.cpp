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

// Reports the share of the map's blocks passed every kReportEvery blocks.
struct VimbleRenderer::ReloadProgress {
    static constexpr int kReportEvery = 4096;
    const ProgressCallback& callback;
    float total;
    int spawned = 0;
    void Spawned() {
        if (callback && ++spawned % kReportEvery == 0)
            callback(std::min(1.0f, static_cast<float>(spawned) / total));
    }
};

void VimbleRenderer::ReloadAll(bool forceRespawn, const ProgressCallback& progress) {
    VimbleMap* map = Map();
    if (!map || !Palette() || !InValidScene()) return;
    // Changes made from here on (by load hooks among them) are the next reload's to look at.
    const uint64_t changesAtStart = VimbleBlock::Changes();
    ReloadProgress report{progress, static_cast<float>(std::max(1, map->GetBlockCount()))};
    reloading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{reloading_};
    if (forceRespawn || !ReloadChanges(*map, changesAtStart, report)) {
        shown_.valid = false;  // every block is visited, and every list taken afresh afterwards
        if (forceRespawn) DestroyAllChirldrenImmediate(&transform());
        for (int i = 0; i < map->LayerCount(); ++i) {
            VimbleLayer* layer = (*map)[i];
            Transform* layerTF = SpawnLayerTF(layer, i);
            if (layer) WalkBlocks(i, layer, layerTF, 0, forceRespawn, report);
        }
    }
    RememberShown(*map, changesAtStart);
    shown_.respawned.clear();
    if (progress) progress(1.0f);
}

void VimbleRenderer::WalkBlocks(int i, VimbleLayer* layer, Transform* layerTF, int from, bool forceRespawn,
                                ReloadProgress& progress) {
    VimbleMap* map = Map();
    const auto stillThere = [&] {
        return map && i < map->LayerCount() && map->Layers()[static_cast<size_t>(i)].get() == layer;
    };
    // Objects made for a layer's blocks join its static group: room for a renderer each, at once.
    if (auto* group = layerTF->object().Find<engine::render::StaticGroup>();
        group && layerTF->childCount() < layer->BlockCount())
        group->Reserve(group->renderers().size() +
                       static_cast<size_t>(layer->BlockCount() - layerTF->childCount()));
    for (int j = from; j < layer->BlockCount(); ++j) {
        // A reload mostly reuses objects, and walking a hundred thousand of them is bound by memory:
        // fetch the objects a few blocks ahead (first the transform, then the object it names).
        if (const Transform* ahead = layerTF->GetChild(j + 16)) __builtin_prefetch(ahead);
        if (const Transform* ahead = layerTF->GetChild(j + 8)) __builtin_prefetch(&ahead->object());
        VimbleBlock* block = layer->Blocks[static_cast<size_t>(j)].get();
        const size_t countBefore = layer->Blocks.size();
        SpawnBlockTF(block, layerTF, j, forceRespawn);
        progress.Spawned();
        if (!stillThere()) break;                   // a hook took the layer away
        if (layer->Blocks.size() == countBefore) {  // the common case: hooks moved nothing
            if (block) block->SetShownAt(static_cast<uint32_t>(j));
            continue;
        }
        // A layer-fixing block moved its record (and object) to another layer: the record behind
        // it now sits at j, so j is visited again.
        if (j < layer->BlockCount() && layer->Blocks[static_cast<size_t>(j)].get() != block) --j;
    }
}

std::vector<VimbleRenderer::ShownTemplate> VimbleRenderer::CurrentTemplates() const {
    std::vector<ShownTemplate> out;
    const VimblePalette* palette = Palette();
    if (!palette) return out;
    out.reserve(static_cast<size_t>(palette->Count()) + 1);
    const auto add = [&](const engine::SceneObject* t) {
        out.push_back({t, t ? t->transform().localScale() : Vector3(0, 0, 0)});
    };
    for (int k = 0; k < palette->Count(); ++k)
        add((*palette)[k]);
    add(palette->Failback());
    return out;
}

bool VimbleRenderer::SettingsAsShown(const VimbleMap& map) const {
    const Shown& s = shown_;
    return s.valid && s.map == &map && s.palette == Palette() && s.cell == CellSize() &&
           s.scale == m_TemplateScale && s.pivot == m_TemplatePivot && s.mode == m_Mode &&
           VimbleBlock::Changes() - s.changes <= VimbleBlock::kChangeLogSize &&
           s.templates == CurrentTemplates();
}

VimbleRenderer::ShownLayer* VimbleRenderer::ShownLayerFor(int layerIndex) {
    if (!shown_.valid || layerIndex < 0 || static_cast<size_t>(layerIndex) >= shown_.layers.size())
        return nullptr;
    return &shown_.layers[static_cast<size_t>(layerIndex)];
}

void VimbleRenderer::RememberLayer(ShownLayer& shown, const VimbleLayer* layer,
                                   const Transform* layerTF) const {
    shown.layer = layer;
    shown.layerTF = layerTF;
    shown.records.clear();
    shown.objects.clear();
    if (!layer || !layerTF) return;
    shown.records.resize(layer->Blocks.size());
    for (size_t j = 0; j < layer->Blocks.size(); ++j)
        shown.records[j] = layer->Blocks[j].get();
    shown.objects.assign(layerTF->children().begin(), layerTF->children().end());
}

void VimbleRenderer::RememberShown(VimbleMap& map, uint64_t changesAtStart) {
    Shown& s = shown_;
    const bool keepLayers = s.valid && s.map == &map;
    s.map = &map;
    s.palette = Palette();
    s.cell = CellSize();
    s.scale = m_TemplateScale;
    s.pivot = m_TemplatePivot;
    s.mode = m_Mode;
    s.templates = CurrentTemplates();
    s.changes = changesAtStart;
    if (!keepLayers) s.layers.clear();
    s.layers.resize(static_cast<size_t>(map.LayerCount()));
    for (int i = 0; i < map.LayerCount(); ++i) {
        ShownLayer& shown = s.layers[static_cast<size_t>(i)];
        const VimbleLayer* layer = map[i];
        const Transform* layerTF = GetLayerTF(i);
        // A layer whose lists kept their lengths was brought up to date place by place while it was
        // visited (ReloadChanges); any other is taken afresh.
        const bool current = keepLayers && shown.layer == layer && shown.layerTF == layerTF && layer &&
                             layerTF && shown.records.size() == layer->Blocks.size() &&
                             shown.objects.size() == static_cast<size_t>(layerTF->childCount());
        if (!current) RememberLayer(shown, layer, layerTF);
    }
    s.valid = true;
}

namespace {

// Appends to `out` the places below n where the two lists of pointers differ. Equal stretches cost a
// streaming comparison, which is what a reload after a small edit spends most of its time on.
template <class Current, class Shown, class Get>
void Differences(const Current* current, const Shown* shown, size_t n, Get get, std::vector<uint32_t>& out) {
    constexpr size_t kStretch = 256;
    for (size_t from = 0; from < n; from += kStretch) {
        const size_t to = std::min(n, from + kStretch);
        bool same = true;
        for (size_t j = from; j < to; ++j)
            same &= get(current[j]) == shown[j];
        if (same) continue;
        for (size_t j = from; j < to; ++j)
            if (get(current[j]) != shown[j]) out.push_back(static_cast<uint32_t>(j));
    }
}

}  // namespace

bool VimbleRenderer::ReloadChanges(VimbleMap& map, uint64_t changesAtStart, ReloadProgress& progress) {
    if (!SettingsAsShown(map)) return false;
    const auto& layers = map.Layers();
    const int layerCount = map.LayerCount();

    // Where the records changed since the last reload stand. A record's ShownAt is where the last
    // reload found it; a record found anywhere else has moved, and its new place holds another record
    // than it did, so the lists' comparison below finds it there. Only a record that is where another
    // renderer last found it (two renderers on one map) has to be searched for.
    std::vector<std::vector<uint32_t>> pending(static_cast<size_t>(layerCount));
    constexpr int kMostSearches = 8;
    int searches = 0;
    const auto locate = [&](const VimbleBlock::Change& c, int fromLayer, auto&& found) -> bool {
        if (c.shownAt == VimbleBlock::kNotShown) return true;  // never found by a reload: it is new
        bool located = false;
        for (int l = fromLayer; l < layerCount; ++l) {
            const VimbleLayer* layer = layers[static_cast<size_t>(l)].get();
            if (!layer || c.shownAt >= layer->Blocks.size()) continue;
            // A deleted record's place may hold another one at the same address: visited too.
            if (layer->Blocks[c.shownAt].get() == c.block) {
                found(l, c.shownAt);
                located = true;
            }
        }
        // A deleted record found nowhere is gone for good; elsewhere it would be at a place whose record
        // is not the one shown there.
        if (located || c.gone) return true;
        if (++searches > kMostSearches) return false;
        for (int l = fromLayer; l < layerCount; ++l) {
            const VimbleLayer* layer = layers[static_cast<size_t>(l)].get();
            if (!layer) continue;
            for (size_t j = 0; j < layer->Blocks.size(); ++j)
                if (layer->Blocks[j].get() == c.block) found(l, static_cast<uint32_t>(j));
        }
        return true;
    };
    for (uint64_t n = shown_.changes; n < changesAtStart; ++n)
        if (!locate(VimbleBlock::ChangeAt(n), 0,
                    [&](int l, uint32_t j) { pending[static_cast<size_t>(l)].push_back(j); }))
            return false;

    // From here on objects change; a turn the visits cannot follow ends in a full walk from there.
    std::vector<uint32_t> places;
    for (int i = 0; i < map.LayerCount(); ++i) {
        VimbleLayer* layer = map[i];
        Transform* layerTF = SpawnLayerTF(layer, i);
        if (!layer) continue;
        ShownLayer* shown = ShownLayerFor(i);
        if (!shown || shown->layer != layer || shown->layerTF != layerTF) {
            WalkBlocks(i, layer, layerTF, 0, false, progress);
            continue;
        }
        // The places to visit: those whose record or object is not the one shown, the new ones at the
        // end, and those of changed records.
        places.clear();
        const size_t count = layer->Blocks.size();
        const std::vector<Transform*>& children = layerTF->children();
        Differences(
            layer->Blocks.data(), shown->records.data(), std::min(count, shown->records.size()),
            [](const std::unique_ptr<VimbleBlock>& b) { return static_cast<const VimbleBlock*>(b.get()); },
            places);
        Differences(
            children.data(), shown->objects.data(), std::min({count, children.size(), shown->objects.size()}),
            [](const Transform* t) { return t; }, places);
        for (size_t j = std::min({shown->records.size(), shown->objects.size(), children.size()}); j < count;
             ++j)
            places.push_back(static_cast<uint32_t>(j));
        const std::vector<uint32_t>& changed = pending[static_cast<size_t>(i)];
        places.insert(places.end(), changed.begin(), changed.end());
        for (const auto& [respawnedIn, at] : shown_.respawned)
            if (respawnedIn == layerTF && at >= 0) places.push_back(static_cast<uint32_t>(at));
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());

        for (size_t p = 0; p < places.size(); ++p) {
            const int j = static_cast<int>(places[p]);
            if (static_cast<size_t>(j) >= layer->Blocks.size()) break;
            VimbleBlock* block = layer->Blocks[static_cast<size_t>(j)].get();
            const size_t recordsBefore = layer->Blocks.size();
            // A place beyond the layer object's children gets a new object at the end.
            const size_t objectsAfter = children.size() + (static_cast<size_t>(j) < children.size() ? 0 : 1);
            const int layersBefore = map.LayerCount();
            const uint64_t changesBefore = VimbleBlock::Changes();
            SpawnBlockTF(block, layerTF, j, false);
            progress.Spawned();
            bool followed = map.LayerCount() == layersBefore && i < map.LayerCount() && map[i] == layer &&
                            layer->Blocks.size() == recordsBefore && children.size() == objectsAfter;
            // Records that the hooks changed: those further on are visited in this same reload, as
            // the walk over every block would.
            for (uint64_t n = changesBefore; followed && n < VimbleBlock::Changes(); ++n) {
                const VimbleBlock::Change& c = VimbleBlock::ChangeAt(n);
                if (c.block == block) continue;
                followed =
                    VimbleBlock::Changes() - changesBefore <= VimbleBlock::kChangeLogSize &&
                    locate(c, i, [&](int l, uint32_t at) {
                        if (l > i)
                            pending[static_cast<size_t>(l)].push_back(at);
                        else if (static_cast<int>(at) > j)
                            places.insert(std::upper_bound(places.begin() + static_cast<ptrdiff_t>(p) + 1,
                                                           places.end(), at),
                                          at);
                    });
            }
            if (!followed) {
                // The hooks changed the lists (a layer-fixing block moved its record): on from here
                // as the walk over every block goes, revisiting this place as it does.
                shown_.valid = false;
                if (i < map.LayerCount() && map[i] == layer)
                    WalkBlocks(i, layer, layerTF, j, false, progress);
                for (int k = i + 1; k < map.LayerCount(); ++k) {
                    VimbleLayer* next = map[k];
                    Transform* nextTF = SpawnLayerTF(next, k);
                    if (next) WalkBlocks(k, next, nextTF, 0, false, progress);
                }
                return true;
            }
            if (block) block->SetShownAt(static_cast<uint32_t>(j));
            // Places within the lists as shown are kept up to date here; lists that grew are taken
            // afresh once the reload is done.
            if (static_cast<size_t>(j) < shown->records.size())
                shown->records[static_cast<size_t>(j)] = block;
            if (static_cast<size_t>(j) < shown->objects.size())
                shown->objects[static_cast<size_t>(j)] = layerTF->GetChild(j);
        }
    }
    return true;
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
    if (!reloading_ && shown_.valid) {
        // A few places are remembered for the next reload to visit; after many, it visits all.
        constexpr size_t kMostRemembered = 4096;
        if (shown_.respawned.size() < kMostRemembered)
            shown_.respawned.emplace_back(layerTF, index >= 0 ? index : layerTF->childCount() - 1);
        else
            shown_.valid = false;
    }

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
    Transform* layerTF = GetLayerTF(layerIndex);
    ShownLayer* shown = ShownLayerFor(layerIndex);
    const bool wasShown = shown && shown->layer == layer && shown->layerTF == layerTF && layerTF &&
                          shown->records.size() + 1 == layer->Blocks.size() &&
                          shown->objects.size() == static_cast<size_t>(layerTF->childCount());
    Transform* t = SpawnBlockTF(added, layerTF, layer->BlockCount() - 1, true);
    RespawnEditColliderForBlock(t);
    if (wasShown && t && layerTF->childCount() == static_cast<int>(shown->objects.size()) + 1 &&
        layerTF->GetChild(layerTF->childCount() - 1) == t) {
        // The renderer made both: the lists as shown grow with them.
        shown->records.push_back(added);
        shown->objects.push_back(t);
        added->SetShownAt(static_cast<uint32_t>(layer->BlockCount() - 1));
    }
    return added;
}

void VimbleRenderer::RemoveBlock(int layerIndex, int blockIndex) {
    VimbleMap* map = Map();
    VimbleLayer* layer = map ? (*map)[layerIndex] : nullptr;
    if (!layer) return;
    Transform* t = GetBlockTF(layerIndex, blockIndex);
    if (blockIndex < 0 || !t || blockIndex >= layer->BlockCount()) return;
    ShownLayer* shown = ShownLayerFor(layerIndex);
    const auto at = static_cast<size_t>(blockIndex);
    if (shown && shown->layer == layer && shown->layerTF == t->parent() && at < shown->records.size() &&
        at < shown->objects.size() && shown->records[at] == layer->Blocks[at].get() &&
        shown->objects[at] == t) {
        // Record and object go together: the places behind them move up in the lists as shown too,
        // and so do the places remembered for the next reload.
        shown->records.erase(shown->records.begin() + static_cast<ptrdiff_t>(at));
        shown->objects.erase(shown->objects.begin() + static_cast<ptrdiff_t>(at));
        auto& respawned = shown_.respawned;
        for (auto& [in, place] : respawned)
            if (in == t->parent() && place > blockIndex) --place;
        std::erase_if(respawned,
                      [&](const auto& r) { return r.first == t->parent() && r.second == blockIndex; });
    }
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
    Transform* fresh = SpawnBlockTF(block, layerTF, blockIndex, true);
    RespawnEditColliderForBlock(fresh);
    // The new object takes the old one's place in the lists as shown; the record is the caller's, and
    // a reload visits it when it is not the one shown there.
    ShownLayer* shown = ShownLayerFor(layerIndex);
    const auto at = static_cast<size_t>(blockIndex);
    if (shown && shown->layerTF == layerTF && at < shown->objects.size() &&
        layerTF->GetChild(blockIndex) == fresh)
        shown->objects[at] = fresh;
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
