#pragma once
// Shows a stored block map in the scene and edits it: under its own object (the map root) one child
// per layer and, under each, one child per block, in exactly the order of the map's lists, so that
// block j of layer i is child j of child i of the root. Every operation relies on that.
//
// A block object is a copy of the block's template (its palette entry, or the palette's fallback),
// named "B" + palette index, or "V" + index when the copy carries special blocks (VBlock), whose load
// hooks run on every fresh copy. Reloads reuse the objects whose names still match; destruction is
// always immediate. In Develop mode every spawned block gets one query-only box collider over its
// cell, for picking by position.
//
// Drawing: each layer object carries a render::StaticGroup on the renderer's grid, so a map of
// hundreds of thousands of blocks is drawn from prepared chunks, faces between solid blocks left out,
// and an edit prepares again only the chunks it touches.
//
// Indices that name nothing make the editing operations do nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "blockmap/core/Vector3Int.h"
#include "blockmap/core/VimbleTemplatePivotMode.h"
#include "blockmap/core/VimbleTemplateScaleMode.h"
#include "blockmap/scene/index/BlockLocation.h"
#include "blockmap/scene/index/VimbleBlockIndex.h"
#include "blockmap/scene/renderer/VimbleRendererMode.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {
class BoxCollider;
class Collider;
}  // namespace engine

namespace VimbleMapEditor::Core {

class VimbleBlock;
class VimbleLayer;
class VimbleMap;
class VimblePalette;

class VimbleRenderer : public engine::Component {
  public:
    static constexpr float CELL_SIZE_MIN = 0.001f;
    static constexpr int COL_CACHE_SIZE = 16;
    // The result buffer of Develop lookups, shared by every renderer; only valid within one lookup.
    static std::array<engine::Collider*, COL_CACHE_SIZE> ColCache;

    // Scratch list of RespawnEditColliderForBlock, kept to avoid allocating per block.
    std::vector<engine::BoxCollider*> EditorColCache;

    // How Release lookups are answered: from the position index, or by the walk over the records it
    // equals (kept as the reference for tests and benchmarks).
    enum class LookupPath { Index, LinearWalk };

    VimbleRendererMode Mode() const { return m_Mode; }
    // Changes nothing that exists: objects spawned before keep their colliders and flags.
    void SetMode(VimbleRendererMode mode) { m_Mode = mode; }
    bool Editable() const;
    VimbleMap* Map() const;
    VimblePalette* Palette() const;
    VimbleTemplateScaleMode TemplateScale() const { return m_TemplateScale; }
    VimbleTemplatePivotMode TemplatePivot() const { return m_TemplatePivot; }
    // The larger of the stored cell size and CELL_SIZE_MIN.
    float CellSize() const;
    float StoredCellSize() const { return m_CellSize; }

    // These store the value only; nothing is rebuilt until the next spawn.
    void SetMap(VimbleMap* map);
    void SetPalette(VimblePalette* palette);
    void SetCellSize(float cellSize) { m_CellSize = cellSize; }
    void SetTemplateScale(VimbleTemplateScaleMode mode) { m_TemplateScale = mode; }
    void SetTemplatePivot(VimbleTemplatePivotMode pivot) { m_TemplatePivot = pivot; }
    void SetLookupPath(LookupPath path) { lookupPath_ = path; }

    // Builds or refreshes every layer and block object. Without forceRespawn objects whose names still
    // match are reused (moved to their place and flagged); with it everything is made afresh. Objects
    // beyond the map's counts are left alone. Nothing happens without map or palette, or while the
    // renderer's object is not in a running engine's scene (a stored template).
    //
    // A reload without forceRespawn visits only the blocks that can have changed since the last one:
    // those whose record changed (its position, rotation or palette index written, the record deleted,
    // see VimbleBlock's change log), whose place in its layer's list now holds another record, or whose
    // place among its layer object's children another object; every block when the renderer's
    // settings, the palette's templates or the map changed, or more records changed than the log
    // keeps. The layer objects are always visited. Block objects changed by other code (moved,
    // switched off, renamed, flagged) are put back by a reload only after BlockObjectsChanged().
    void ReloadAll(bool forceRespawn);
    // The same, telling `progress` the share of the map's blocks spawned so far (0 … 1) every few
    // thousand blocks, and 1 at the end.
    using ProgressCallback = std::function<void(float)>;
    void ReloadAll(bool forceRespawn, const ProgressCallback& progress);
    // Other code changed block objects of this renderer in place (the build-up animators hide and scale
    // them): the next reload visits every block and puts each back.
    void BlockObjectsChanged() { shown_.valid = false; }
    engine::Transform* SpawnLayerTF(VimbleLayer* layer, int layerIndex);
    engine::Transform* SpawnBlockTF(VimbleBlock* block, engine::Transform* layerTF, int index,
                                    bool forceRespawn);

    engine::Transform* GetLayerTF(int index) const;
    engine::Transform* GetBlockTF(int layerIndex, int blockIndex) const;
    bool GetLayerVisible(int index) const;
    void SetLayerVisible(int index, bool visible);

    void AddLayer();
    VimbleBlock* AddBlock(int layerIndex, int paletteIndex, const Vector3Int& pos, int rotZ);
    VimbleBlock* AddBlock(VimbleLayer* layer, int layerIndex, int paletteIndex, const Vector3Int& pos,
                          int rotZ);
    void RemoveBlock(int layerIndex, int blockIndex);
    void RemoveBlock(int layerIndex, const VimbleBlock* block);
    // Replaces the object at that place with a fresh one for `block`, which the caller has already put
    // (or changed) there in the map.
    void RespawnBlock(int layerIndex, int blockIndex, VimbleBlock* block);
    void RespawnEditColliderForBlock(engine::Transform* blockTF);

    engine::Vector3 GetTemplateLocalScale(const engine::Transform* templateTF) const;
    static engine::EditorFlags GetItemFlag(VimbleRendererMode mode);
    static bool IsVblock(const engine::Transform* blockTF);
    static void DestroyAllChirldrenImmediate(engine::Transform* target);

    // The first block at pos, in layer-then-block order: in Release mode from the map data, in
    // Develop mode by probing the physics world at the cell's centre. layerIndex < 0 searches every
    // layer; visibleLayerOnly skips hidden layers (Develop: inactive layer objects).
    BlockLocation GetBlockIndex(const Vector3Int& pos, int layerIndex, bool visibleLayerOnly);
    // The record and its object, both present or both none.
    std::pair<VimbleBlock*, engine::Transform*> GetBlockAndBlockTF(int layerIndex, int blockIndex) const;
    // Whether blockTF is a block object of this renderer (its grandparent is the map root).
    bool IsBlockTF(const engine::Transform* blockTF) const;

    // Release lookups answered by building the index (for tests and benchmarks).
    const VimbleBlockIndex& index() const { return index_; }

    static void Reflect(engine::TypeBuilder& b);

  private:
    // What the block objects were last made from, for reloads that visit only what changed since.
    struct ShownLayer {
        const VimbleLayer* layer = nullptr;
        const engine::Transform* layerTF = nullptr;
        std::vector<const VimbleBlock*> records;        // the layer's list as it was
        std::vector<const engine::Transform*> objects;  // the layer object's children as they were
    };
    struct ShownTemplate {
        const engine::SceneObject* object;
        engine::Vector3 localScale;
        bool operator==(const ShownTemplate&) const = default;
    };
    struct Shown {
        bool valid = false;
        const VimbleMap* map = nullptr;
        const VimblePalette* palette = nullptr;
        float cell = 0;
        VimbleTemplateScaleMode scale{};
        VimbleTemplatePivotMode pivot{};
        VimbleRendererMode mode{};
        std::vector<ShownTemplate> templates;  // every entry, then the fallback
        std::vector<ShownLayer> layers;
        uint64_t changes = 0;  // VimbleBlock::Changes() when the last reload began
        // Places given a fresh object outside a reload (the editing operations, SpawnBlockTF called
        // directly): the object there may have the address of the one it replaced.
        std::vector<std::pair<const engine::Transform*, int>> respawned;
    };
    struct ReloadProgress;

    std::vector<ShownTemplate> CurrentTemplates() const;
    bool SettingsAsShown(const VimbleMap& map) const;
    // Walks the blocks of layer i from `from` on, as a full reload does.
    void WalkBlocks(int i, VimbleLayer* layer, engine::Transform* layerTF, int from, bool forceRespawn,
                    ReloadProgress& progress);
    // The reload that visits what changed; false (having changed nothing) when it cannot tell.
    bool ReloadChanges(VimbleMap& map, uint64_t changesAtStart, ReloadProgress& progress);
    void RememberShown(VimbleMap& map, uint64_t changesAtStart);
    void RememberLayer(ShownLayer& shown, const VimbleLayer* layer, const engine::Transform* layerTF) const;
    ShownLayer* ShownLayerFor(int layerIndex);

    BlockLocation ProbeDevelop(const Vector3Int& pos, int layerIndex, bool visibleLayerOnly);
    // True when the placement changed.
    bool Place(engine::Transform& t, const VimbleBlock* block, const engine::Transform* templateTF) const;
    engine::SceneObject* Template(int paletteIndex) const;
    bool InValidScene() const;

    engine::Ref<VimbleMap> m_Map;
    engine::Ref<VimblePalette> m_Palette;
    float m_CellSize = 1.0f;
    VimbleTemplateScaleMode m_TemplateScale = VimbleTemplateScaleMode::LocalScaleAndCellSize;
    VimbleTemplatePivotMode m_TemplatePivot = VimbleTemplatePivotMode::Center;
    VimbleRendererMode m_Mode = VimbleRendererMode::Develop;

    VimbleBlockIndex index_;
    LookupPath lookupPath_ = LookupPath::Index;
    Shown shown_;
    bool reloading_ = false;
};

}  // namespace VimbleMapEditor::Core
