#pragma once
// Helpers shared by the generator's tests: reading settings the way content files set them, and
// reading back what a stage made.

#include <map>
#include <string>
#include <vector>

#include "blockmap/core/VimbleGenerator.h"
#include "blockmap/core/VimbleMap.h"
#include "engine/content/AssetStore.h"
#include "engine/content/FileContext.h"
#include "engine/core/Reflection.h"

namespace generator_test {

using namespace VimbleMapEditor::Core;

// Sets stored fields of a generator from JSON, as a scene file would (values stay unclamped).
inline void ReadSettings(VimbleGenerator& gen, const engine::Json& fields) {
    engine::content::AssetStore store(".");
    engine::content::FileContext ctx("settings.json", store);
    const auto& type = engine::ComponentType::Of<VimbleGenerator>();
    engine::ReadFields(type.Fields(), static_cast<void*>(static_cast<engine::Component*>(&gen)), fields, ctx,
                       "VimbleGenerator");
    ctx.RunDeferred();
}

// A generator of the given size whose seed is all `fill`, with every stage switched off.
inline void Prepare(VimbleGenerator& gen, int sizeX, int sizeY, uint8_t fill = 0) {
    gen.SetSizeX(sizeX);
    gen.SetSizeY(sizeY);
    gen.SetSeed(std::vector<uint8_t>(static_cast<size_t>(sizeX * sizeY), fill));
    gen.SetUseGround(false);
    gen.SetUseWater(false);
    gen.SetUseItem(false);
}

inline void SetSeedByte(VimbleGenerator& gen, int x, int z, uint8_t value) {
    auto seed = gen.Seed();
    seed[static_cast<size_t>(x + z * gen.SizeX())] = value;
    gen.SetSeed(std::move(seed));
}

// A map with the three layers a run makes.
inline std::unique_ptr<VimbleMap> EmptyRunMap() {
    auto map = std::make_unique<VimbleMap>();
    map->AddLayer("Ground");
    map->AddLayer("Water");
    map->AddLayer("Item");
    return map;
}

// Fills columns of layer 0 with solid stacks: heights[x][z] blocks from level 0.
inline void StackGround(VimbleMap& map, const std::vector<std::vector<int>>& heights) {
    for (size_t x = 0; x < heights.size(); ++x)
        for (size_t z = 0; z < heights[x].size(); ++z)
            for (int y = 0; y < heights[x][z]; ++y) {
                auto b = std::make_unique<VimbleBlock>();
                b->SetPosition({static_cast<int>(x), y, static_cast<int>(z)});
                map[0]->Blocks.push_back(std::move(b));
            }
}

// Column (x, z) → sorted levels of the layer's blocks there.
inline std::map<std::pair<int, int>, std::vector<int>> Columns(const VimbleLayer& layer) {
    std::map<std::pair<int, int>, std::vector<int>> out;
    for (const auto& b : layer.Blocks)
        out[{b->X(), b->Z()}].push_back(b->Y());
    return out;
}

// Number of blocks in each column of a sizeX × sizeY area, indexed [x][z].
inline std::vector<std::vector<int>> Heights(const VimbleLayer& layer, int sizeX, int sizeY) {
    std::vector<std::vector<int>> out(static_cast<size_t>(sizeX),
                                      std::vector<int>(static_cast<size_t>(sizeY), 0));
    for (const auto& b : layer.Blocks)
        ++out[static_cast<size_t>(b->X())][static_cast<size_t>(b->Z())];
    return out;
}

}  // namespace generator_test
