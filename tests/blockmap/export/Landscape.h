#pragma once
// A small map for the default palette, with its special blocks at work.

#include <memory>
#include <string>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/Registration.h"
#include "engine/content/AssetStore.h"
#include "engine/render/Registration.h"

namespace export_test {

using namespace VimbleMapEditor;

// The default palette's entries used here.
enum DefaultEntry { kSand = 0, kGrassEdge = 1, kWater = 3, kTree = 4, kRock = 5, kFlowers = 6 };

inline void Add(Core::VimbleLayer& layer, int x, int y, int z, int index, int rot = 0,
                std::string data = {}) {
    auto b = std::make_unique<Core::VimbleBlock>();
    b->SetPosition({x, y, z});
    b->SetIndex(index);
    b->SetRotZ(rot);
    b->SetData(std::move(data));
    layer.Blocks.push_back(std::move(b));
}

// Hills of sand under adaptive grass edges (which turn to dirt under other ground), water in the
// hollows, and items: trees, rocks and random flowers turned at random (one keeping an earlier choice),
// a block past the palette (the fallback draws it), a missing record, and a hidden layer of flowers
// whose random draws come before the items'.
inline std::unique_ptr<Core::VimbleMap> Landscape() {
    auto map = std::make_unique<Core::VimbleMap>();
    map->name = "Landscape";
    Core::VimbleLayer& ground = map->AddLayer("Ground");
    Core::VimbleLayer& hidden = map->AddLayer("Hidden flowers");
    hidden.Visible = false;
    Core::VimbleLayer& water = map->AddLayer("Water");
    Core::VimbleLayer& items = map->AddLayer("Items");
    for (int x = 0; x < 9; ++x)
        for (int z = 0; z < 7; ++z) {
            const int height = 1 + (x * 3 + z * 5) % 4;
            for (int y = 0; y < height; ++y)
                Add(ground, x, y, z, y + 2 >= height ? kGrassEdge : kSand, (x + y + z) & 3);
            if (height == 1) Add(water, x, 1, z, kWater);
            const int item = (x + 2 * z) % 5;
            if (height > 1 && item < 3)
                Add(items, x, height, z, item == 0 ? kTree : item == 1 ? kRock : kFlowers, x & 3);
            if (item == 4) Add(hidden, x, 6, z, kFlowers);
        }
    Add(items, 2, 6, 3, kFlowers, 0, "2");  // a choice kept in the record
    Add(items, 4, 6, 4, 99);                // no such entry
    items.Blocks.push_back(nullptr);
    return map;
}

// The default palette, loaded from the content folder.
struct DefaultPalette {
    engine::content::AssetStore store{VIMBLE_CONTENT_DIR};
    Core::VimblePalette* palette = nullptr;
    DefaultPalette() {
        Core::RegisterVimbleSceneTypes();
        engine::render::RegisterRenderTypes();
        palette = &store.LoadAsset<Core::VimblePalette>("vimble/default-palette.json");
    }
};

}  // namespace export_test
