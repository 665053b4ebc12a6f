#pragma once
// A scene component that builds a block map from a byte seed and its settings: ground (a smoothed,
// spread height field of stacked blocks), then water up to a level, then items by rules. Every run
// with the same seed and settings gives the same map on every machine: the stages use float
// arithmetic in a fixed order and the engine's shared random generator, whose algorithm is fixed.
//
// Settings are clamped, never rejected: each property clamps when written and again when read, and
// the stages read the properties, so a hand-edited out-of-range value behaves like the nearest bound.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "blockmap/core/ClampedSetting.h"
#include "blockmap/core/GroundStyle.h"
#include "blockmap/core/ItemData.h"
#include "blockmap/core/Vector3Int.h"
#include "blockmap/core/VimbleTemplatePivotMode.h"
#include "blockmap/core/VimbleTemplateScaleMode.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace VimbleMapEditor::Core {

class ItemCellTable;
class VimbleMap;
class VimblePalette;

class VimbleGenerator : public engine::Component {
  public:
    using ProgressCallback = std::function<void(float)>;

    static constexpr int32_t MIN_SIZE = 8;
    static constexpr int32_t MAX_SIZE = 128;
    static constexpr float CELL_SIZE_MIN = 0.001f;

    // How the ground stage runs its smoothing passes; both give the same bits.
    enum class SmoothingPath { Fast, Reference };

    VimbleGenerator() = default;  // public: tools run the generator without a scene

    VimblePalette* Palette() const { return m_Palette.Get(); }
    void SetPalette(VimblePalette* palette);
    const std::vector<uint8_t>& Seed() const { return m_Seed; }
    // Replaces the seed (tools that read one from a file). A seed whose length does not match the
    // map size is replaced by a new one at the next Generate.
    void SetSeed(std::vector<uint8_t> seed) { m_Seed = std::move(seed); }

    int32_t SizeX() const;
    void SetSizeX(int32_t value);
    int32_t SizeY() const;
    void SetSizeY(int32_t value);
    float CellSize() const;
    VimbleTemplateScaleMode TemplateScale() const { return m_TemplateScale; }
    VimbleTemplatePivotMode TemplatePivot() const { return m_TemplatePivot; }

    bool LoadAsShell() const { return m_LoadAsShell; }
    void SetLoadAsShell(bool value) { m_LoadAsShell = value; }
    void SetCellSize(float value) { m_CellSize = value; }
    void SetTemplateScale(VimbleTemplateScaleMode mode) { m_TemplateScale = mode; }
    void SetTemplatePivot(VimbleTemplatePivotMode pivot) { m_TemplatePivot = pivot; }

    bool UseGround() const { return m_UseGround; }
    void SetUseGround(bool value) { m_UseGround = value; }
    int32_t Ground_Iteration() const;
    void SetGround_Iteration(int32_t value);
    float Ground_IterationRadius() const;
    void SetGround_IterationRadius(float value);
    int32_t Ground_MinHeight() const;
    void SetGround_MinHeight(int32_t value);
    int32_t Ground_MaxHeight() const;
    void SetGround_MaxHeight(int32_t value);
    int32_t Ground_Edge() const;
    void SetGround_Edge(int32_t value);
    GroundStyle Ground_Style() const { return m_Ground_Style; }
    void SetGround_Style(GroundStyle value) { m_Ground_Style = value; }
    bool Ground_RotateTemplate() const { return m_Ground_RotateTemplate; }
    void SetGround_RotateTemplate(bool value) { m_Ground_RotateTemplate = value; }
    std::vector<int32_t>& Ground_Templates() { return m_Ground_Templates; }

    bool UseWater() const { return m_UseWater; }
    void SetUseWater(bool value) { m_UseWater = value; }
    int32_t Water_Height() const;
    void SetWater_Height(int32_t value);
    bool Water_RotateTemplate() const { return m_Water_RotateTemplate; }
    void SetWater_RotateTemplate(bool value) { m_Water_RotateTemplate = value; }
    std::vector<int32_t>& Water_Templates() { return m_Water_Templates; }

    bool UseItem() const { return m_UseItem; }
    void SetUseItem(bool value) { m_UseItem = value; }
    std::vector<ItemData>& Items() { return m_Items; }

    // The stored settings that lie outside their ranges (a hand-written settings file can hold any
    // value), each with the value the stages use: in field order, the item rules' after the rest.
    std::vector<ClampedSetting> ClampedSettings() const;

    // Run-time choices, not stored.
    void SetSmoothingPath(SmoothingPath path) { smoothingPath_ = path; }
    // Threads for the smoothing passes; 0 lets the smoother decide from the work and the machine.
    void SetWorkerThreads(int count) { workerThreads_ = count; }

    // A new seed of SizeX × SizeY bytes drawn from the shared random generator in its current state.
    void CalculateSeed();
    // A new map named "Generated Map {SizeX}x{SizeY}" with the layers Ground, Water and Item. An error
    // inside a stage skips the later stages and is logged as a warning; the map keeps what was made.
    // The callback, when given, gets the progress values of the stages and finally 2.0.
    std::unique_ptr<VimbleMap> Generate(const ProgressCallback& progress = {});

    // The stages, one at a time. Each needs a seed of SizeX × SizeY bytes and a map with its layer
    // (as Generate makes them): without either it throws std::logic_error.
    void Generate_Ground(VimbleMap* map, const ProgressCallback& progress);
    void Generate_Water(VimbleMap* map, const ProgressCallback& progress);
    void Generate_Item(VimbleMap* map, const ProgressCallback& progress);

    // The disc average of cell (x, y) of a sizeX × sizeY grid (cell (i, j) at i * sizeY + j): the
    // straightforward sum, which the fast smoothing path matches bit for bit.
    static float GetIteration(int x, int y, int sizeX, int sizeY, float radius,
                              const std::vector<float>& source);
    // Whether an item of `location` may take position p, whose cell code is `code`.
    static bool CheckLocaction(const Vector3Int& p, int32_t code, LocationType location,
                               const ItemCellTable& blockMap);
    // Loading into the scene: the generator's object gets one child per layer (named after the layer
    // plus " (don't save)") and one copy of the block's template per block, placed on the cell grid,
    // turned and scaled by the settings; special blocks get their load hook with no renderer. With
    // LoadAsShell, ground and water blocks that ground encloses on all six sides are left out.
    // Everything the object held before goes first. These live in blockmap_scene, with the rest of
    // what works on scenes (VimbleGeneratorLoad.cpp there): a program that calls them links it.
    void Load(VimbleMap* map);
    // Generate, Load, and the map is gone again (the scene objects stay).
    void GenerateAndLoad(const ProgressCallback& progress = {});
    engine::Vector3 GetTemplateLocalScale(const engine::Transform* templateTF) const;
    static void DestroyAllChildrenImmediate(engine::Transform* target);

    // Reports step's share of the range 0 … 1 in thirds (ground 0, water 1, items 2).
    static void LogProgress(const ProgressCallback& callback, int32_t step, float progress);
    static float Remap(float l, float r, float newL, float newR, float t);

    static void Reflect(engine::TypeBuilder& b);

  private:
    uint8_t SeedAt(int x, int z, int sizeX) const { return m_Seed[static_cast<size_t>(x + z * sizeX)]; }
    void RequireSeed(int sizeX, int sizeY) const;

    engine::Ref<VimblePalette> m_Palette;
    std::vector<uint8_t> m_Seed;
    int32_t m_SizeX = 64;
    int32_t m_SizeY = 64;
    float m_CellSize = 1.0f;
    VimbleTemplateScaleMode m_TemplateScale = VimbleTemplateScaleMode::LocalScaleAndCellSize;
    VimbleTemplatePivotMode m_TemplatePivot = VimbleTemplatePivotMode::Center;
    bool m_LoadAsShell = true;
    bool m_UseGround = true;
    int32_t m_Ground_Iteration = 4;
    float m_Ground_IterationRadius = 4.0f;
    int32_t m_Ground_MinHeight = -1;
    int32_t m_Ground_MaxHeight = 8;
    int32_t m_Ground_Edge = 5;
    GroundStyle m_Ground_Style = GroundStyle::Mainland;
    bool m_Ground_RotateTemplate = true;
    std::vector<int32_t> m_Ground_Templates{0};
    bool m_UseWater = true;
    int32_t m_Water_Height = 1;
    bool m_Water_RotateTemplate = true;
    std::vector<int32_t> m_Water_Templates{0};
    bool m_UseItem = true;
    std::vector<ItemData> m_Items;

    SmoothingPath smoothingPath_ = SmoothingPath::Fast;
    int workerThreads_ = 0;
};

}  // namespace VimbleMapEditor::Core
