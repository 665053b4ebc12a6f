#pragma once
// The item stage's view of a map: the cell code of every position of the generated area and the
// height range of every column, built from the ground and water layers.
//
// Cell codes: 0 empty, 1 ground, 2 water, 3 ground taken by an item, 4 water taken by an item,
// 5 empty cell taken by an item. A column keeps codes from its lowest ground or water block up to
// one level above its highest one (the highest level an item can take), so the table grows with the
// blocks it describes, not with the map's volume.

#include <cstdint>
#include <optional>
#include <vector>

#include "blockmap/core/Vector3Int.h"

namespace VimbleMapEditor::Core {

class VimbleLayer;

class ItemCellTable {
  public:
    static constexpr uint8_t EMPTY = 0, GROUND = 1, WATER = 2, GROUND_TAKEN = 3, WATER_TAKEN = 4,
                             EMPTY_TAKEN = 5;

    struct ColumnRange {
        int32_t low, high;  // lowest and highest y of a ground or water block
    };

    // Records every block of `ground` as GROUND, then every block of `water` as WATER; the first block
    // recorded at a position wins. Blocks outside 0 … sizeX − 1, 0 … sizeY − 1 are never asked for
    // and are left out. Either layer may be missing.
    ItemCellTable(int sizeX, int sizeY, const VimbleLayer* ground, const VimbleLayer* water);

    // The column's range, or none when it holds neither ground nor water.
    std::optional<ColumnRange> Column(int x, int z) const;
    // The code at a position (0 for any position the table does not hold).
    uint8_t Code(const Vector3Int& p) const;
    // Changes the code of a position inside its column's range, up to one above the highest block.
    void SetCode(const Vector3Int& p, uint8_t code);

  private:
    struct ColumnCells {
        int32_t low = INT32_MAX, high = INT32_MIN;
        uint32_t offset = 0;
    };
    const ColumnCells* ColumnAt(int x, int z) const;

    int sizeX_, sizeY_;
    std::vector<ColumnCells> columns_;
    std::vector<uint8_t> codes_;
};

}  // namespace VimbleMapEditor::Core
