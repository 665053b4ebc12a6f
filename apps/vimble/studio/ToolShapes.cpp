/*
 * Integer grid arithmetic for the studio's tools: which cells a stroke covers, where its mirror
 * images fall and how a clip turns. Cells from Line or a box from BrushSquare become a CellRegion,
 * which Mirror::Parts expands into the regions to edit. A region keeps its boxes as added,
 * overlaps included, with running bounds and a lookup set that Contains fills on demand.
 * Clip::Turned stands apart and builds a new clip, leaving its source as it was.
 */
#include "ToolShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/common.hpp>

namespace vimble::studio {

namespace {

// Packs the low 21 bits of each axis, so negative coordinates work too (−1 becomes 0x1FFFFF). Two
// cells share a key only if they differ by a multiple of 2^21 on every axis.
uint64_t Key(const Vector3Int& c) {
    return static_cast<uint64_t>(static_cast<uint32_t>(c.x) & 0x1FFFFF) |
           (static_cast<uint64_t>(static_cast<uint32_t>(c.y) & 0x1FFFFF) << 21) |
           (static_cast<uint64_t>(static_cast<uint32_t>(c.z) & 0x1FFFFF) << 42);
}

// Past this many boxes Contains looks unit boxes up by key instead of trying each.
constexpr size_t kBoxesTriedOneByOne = 16;

}  // namespace

CellBox CellBox::Between(const Vector3Int& a, const Vector3Int& b) {
    return {glm::min(a, b), glm::max(a, b)};
}

uint64_t CellBox::Volume() const {
    const Vector3Int s = size();
    // An inverted box counts as empty; cast to unsigned, a negative side would become a huge
    // factor.
    if (s.x <= 0 || s.y <= 0 || s.z <= 0) return 0;
    return static_cast<uint64_t>(s.x) * static_cast<uint64_t>(s.y) * static_cast<uint64_t>(s.z);
}

bool CellBox::Contains(const Vector3Int& c) const {
    return c.x >= lo.x && c.x <= hi.x && c.y >= lo.y && c.y <= hi.y && c.z >= lo.z && c.z <= hi.z;
}

CellRegion CellRegion::OfCells(const std::vector<Vector3Int>& cells) {
    CellRegion r;
    for (const Vector3Int& c : cells)
        r.Add({c, c});
    return r;
}

void CellRegion::Add(const CellBox& box) {
    // The first box replaces the bounds, because the default ones hold cell 0 and merging would
    // stretch the region to the origin.
    bounds_ = boxes_.empty() ? box : CellBox{glm::min(bounds_.lo, box.lo), glm::max(bounds_.hi, box.hi)};
    boxes_.push_back(box);
    unitCellsBuilt_ = false;
}

bool CellRegion::Contains(const Vector3Int& c) const {
    if (boxes_.empty() || !bounds_.Contains(c)) return false;
    if (boxes_.size() <= kBoxesTriedOneByOne)
        return std::any_of(boxes_.begin(), boxes_.end(), [&](const CellBox& b) { return b.Contains(c); });
    if (!unitCellsBuilt_) {
        unitCells_.clear();
        for (const CellBox& b : boxes_)
            if (b.lo == b.hi) unitCells_.insert(Key(b.lo));
        unitCellsBuilt_ = true;
    }
    if (unitCells_.count(Key(c))) return true;
    // Unit boxes were settled by the key lookup, so only the larger ones are left to try.
    return std::any_of(boxes_.begin(), boxes_.end(),
                       [&](const CellBox& b) { return b.lo != b.hi && b.Contains(c); });
}

uint64_t CellRegion::Volume() const {
    uint64_t v = 0;
    for (const CellBox& b : boxes_)
        v += b.Volume();
    return v;
}

bool CellRegion::ForEachCell(const std::function<bool(const Vector3Int&)>& visit) const {
    for (const CellBox& b : boxes_)
        for (int y = b.lo.y; y <= b.hi.y; ++y)
            for (int z = b.lo.z; z <= b.hi.z; ++z)
                for (int x = b.lo.x; x <= b.hi.x; ++x)
                    if (!visit({x, y, z})) return false;
    return true;
}

Vector3Int Mirror::Image(const Vector3Int& c, bool acrossX, bool acrossZ) const {
    return {acrossX ? sumX - c.x : c.x, c.y, acrossZ ? sumZ - c.z : c.z};
}

CellBox Mirror::Image(const CellBox& b, bool acrossX, bool acrossZ) const {
    // Mirroring swaps low and high, so Between sorts them again: with sumX = 9, x 2..3 maps to
    // 7..6 and becomes 6..7.
    return CellBox::Between(Image(b.lo, acrossX, acrossZ), Image(b.hi, acrossX, acrossZ));
}

int Mirror::ImageRotation(int rot, bool acrossX, bool acrossZ) {
    // The remainder of a negative number is negative in C++; this brings −1 to 3.
    rot = ((rot % 4) + 4) % 4;
    // One mirror turns 1 into 3 and leaves 0 and 2 alone; two mirrors cancel out.
    return acrossX != acrossZ ? (4 - rot) % 4 : rot;
}

std::vector<Mirror::Part> Mirror::Parts(const CellRegion& region, int rot) const {
    std::vector<Part> parts{{region, rot}};
    for (const auto& [acrossX, acrossZ] : {std::pair{true, false}, {false, true}, {true, true}}) {
        if ((acrossX && !x) || (acrossZ && !z)) continue;
        Part image{{}, ImageRotation(rot, acrossX, acrossZ)};
        for (const CellBox& b : region.boxes())
            image.region.Add(Image(b, acrossX, acrossZ));
        parts.push_back(std::move(image));
    }
    return parts;
}

namespace ToolShapes {

std::vector<Vector3Int> Line(const Vector3Int& a, const Vector3Int& b) {
    const Vector3Int d = b - a;
    const int steps = std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)});
    std::vector<Vector3Int> cells;
    cells.reserve(static_cast<size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        // a + d·i/steps rounded to the nearest cell (halves away from a) in integers, so that long
        // lines put no cell off by a float's error.
        auto along = [&](int from, int delta) {
            if (steps == 0) return from;
            // Division truncates toward zero, so the half step added takes delta's sign. With
            // delta 2 and 4 steps, i = 1 gives (4 + 4) / 8 = 1; delta −2 gives −1.
            const long long num = static_cast<long long>(delta) * i * 2 + (delta >= 0 ? steps : -steps);
            return from + static_cast<int>(num / (2LL * steps));
        };
        cells.push_back({along(a.x, d.x), along(a.y, d.y), along(a.z, d.z)});
    }
    return cells;
}

int FaceAxis(const Vector3Int& cell, const Vector3Int& before) {
    const Vector3Int d = before - cell;
    if (d.x != 0) return 0;
    if (d.z != 0) return 2;
    return 1;
}

CellBox BrushSquare(const Vector3Int& center, int axis, int size) {
    size = std::max(size, 1);
    // Size 3 reaches one cell each way; size 4 reaches one below and two above.
    const int below = (size - 1) / 2, above = size / 2;
    CellBox box{center - below, center + above};
    box.lo[axis] = box.hi[axis] = center[axis];
    return box;
}

}  // namespace ToolShapes

Clip Clip::Turned(const std::function<bool(int32_t index)>& mayTurn) const {
    Clip turned;
    turned.size = {size.z, size.y, size.x};
    turned.blocks.reserve(blocks.size());
    for (const ClipBlock& b : blocks) {
        ClipBlock t = b;
        // Uses the width before the turn, which keeps offsets within the new box: at width 3, x =
        // 0 lands on z = 2 and x = 2 on z = 0.
        t.offset = {b.offset.z, b.offset.y, size.x - 1 - b.offset.x};
        // A block that may not turn still moves with the piece; only its own rotation stays.
        if (!mayTurn || mayTurn(b.index)) t.rot = (b.rot + 1) % 4;
        turned.blocks.push_back(std::move(t));
    }
    return turned;
}

}  // namespace vimble::studio
