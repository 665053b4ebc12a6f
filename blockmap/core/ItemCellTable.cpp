/*
 * Packs the cell codes of all columns into one array. The constructor goes over the blocks twice:
 * once to find each column's height range, from which it gives the column its slice of codes_, and
 * once to fill the slices. Lookups and changes then go through ColumnAt and index by height above
 * the column's low. Only codes change after construction; ranges and offsets stay fixed.
 */
#include "blockmap/core/ItemCellTable.h"

#include <algorithm>

#include "blockmap/core/VimbleLayer.h"

namespace VimbleMapEditor::Core {

ItemCellTable::ItemCellTable(int sizeX, int sizeY, const VimbleLayer* ground, const VimbleLayer* water)
    : sizeX_(sizeX), sizeY_(sizeY), columns_(static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY)) {
    const VimbleLayer* layers[2] = {ground, water};
    const auto inside = [&](const VimbleBlock& b) {
        return b.X() >= 0 && b.X() < sizeX_ && b.Z() >= 0 && b.Z() < sizeY_;
    };
    // First the column ranges (a repeated position cannot widen a range: it has the same y), then the
    // codes, so that every column gets one contiguous run of cells.
    for (const VimbleLayer* layer : layers) {
        if (!layer) continue;
        for (const auto& b : layer->Blocks) {
            if (!b || !inside(*b)) continue;
            ColumnCells& c = columns_[static_cast<size_t>(b->X()) * sizeY_ + static_cast<size_t>(b->Z())];
            c.low = std::min(c.low, b->Y());
            c.high = std::max(c.high, b->Y());
        }
    }
    uint32_t total = 0;
    for (ColumnCells& c : columns_) {
        // A column without blocks keeps its inverted starting range, gets no cells, and its offset
        // must not be used.
        if (c.low > c.high) continue;
        c.offset = total;
        // One cell per level plus one above the top: low 3 and high 5 give 5 - 3 + 2 = 4 cells,
        // for y 3 to 6.
        total += static_cast<uint32_t>(c.high - c.low + 2);
    }
    codes_.assign(total, EMPTY);
    for (int l = 0; l < 2; ++l) {
        if (!layers[l]) continue;
        const uint8_t code = l == 0 ? GROUND : WATER;
        for (const auto& b : layers[l]->Blocks) {
            if (!b || !inside(*b)) continue;
            const ColumnCells& c =
                columns_[static_cast<size_t>(b->X()) * sizeY_ + static_cast<size_t>(b->Z())];
            // Needs no bounds check, since the first pass widened the range over this same block.
            uint8_t& cell = codes_[c.offset + static_cast<uint32_t>(b->Y() - c.low)];
            // Ground is recorded first, so a position in both layers stays GROUND.
            if (cell == EMPTY) cell = code;
        }
    }
}

const ItemCellTable::ColumnCells* ItemCellTable::ColumnAt(int x, int z) const {
    if (x < 0 || x >= sizeX_ || z < 0 || z >= sizeY_) return nullptr;
    const ColumnCells& c = columns_[static_cast<size_t>(x) * sizeY_ + static_cast<size_t>(z)];
    return c.low > c.high ? nullptr : &c;
}

std::optional<ItemCellTable::ColumnRange> ItemCellTable::Column(int x, int z) const {
    const ColumnCells* c = ColumnAt(x, z);
    if (!c) return std::nullopt;
    return ColumnRange{c->low, c->high};
}

uint8_t ItemCellTable::Code(const Vector3Int& p) const {
    const ColumnCells* c = ColumnAt(p.x, p.z);
    // high + 1 is the extra cell above the top block; a larger y would read into the next column's
    // slice.
    if (!c || p.y < c->low || p.y > c->high + 1) return EMPTY;
    return codes_[c->offset + static_cast<uint32_t>(p.y - c->low)];
}

void ItemCellTable::SetCode(const Vector3Int& p, uint8_t code) {
    const ColumnCells* c = ColumnAt(p.x, p.z);
    if (!c || p.y < c->low || p.y > c->high + 1) return;
    codes_[c->offset + static_cast<uint32_t>(p.y - c->low)] = code;
}

}  // namespace VimbleMapEditor::Core
