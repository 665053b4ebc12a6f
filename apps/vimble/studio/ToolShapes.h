#pragma once
// The cells the studio's tools reach, worked out on the grid alone: boxes between two cells, lines,
// the square of a brush on the face under the pointer, the images of a mirror, and a piece of map
// (a clip) turned a quarter. Nothing here looks at a map.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "blockmap/core/Vector3Int.h"

namespace vimble::studio {

using VimbleMapEditor::Core::Vector3Int;

// The cells from lo to hi, both included, on every axis.
struct CellBox {
    Vector3Int lo{0}, hi{0};

    static CellBox Between(const Vector3Int& a, const Vector3Int& b);
    Vector3Int size() const { return hi - lo + 1; }
    uint64_t Volume() const;
    bool Contains(const Vector3Int& c) const;
    bool operator==(const CellBox&) const = default;
};

// A union of boxes (a brush is one, a line one box per cell). Cells may be listed by more than one box.
class CellRegion {
  public:
    CellRegion() = default;
    explicit CellRegion(const CellBox& box) { Add(box); }
    static CellRegion OfCells(const std::vector<Vector3Int>& cells);

    void Add(const CellBox& box);
    bool Contains(const Vector3Int& c) const;
    bool empty() const { return boxes_.empty(); }
    const std::vector<CellBox>& boxes() const { return boxes_; }
    CellBox Bounds() const { return bounds_; }
    // The boxes' volumes added up: at least the number of distinct cells.
    uint64_t Volume() const;
    // Calls `visit` with every cell, box by box (a cell in two boxes twice), until it returns false.
    // False when it was stopped.
    bool ForEachCell(const std::function<bool(const Vector3Int&)>& visit) const;

  private:
    std::vector<CellBox> boxes_;
    CellBox bounds_;
    // With many boxes, the cells of unit boxes by key, so that Contains does not try every box.
    mutable std::unordered_set<uint64_t> unitCells_;
    mutable bool unitCellsBuilt_ = false;
};

// Painting and erasing mirrored across the plane x = sumX / 2 (a cell x goes to sumX − x), across
// z = sumZ / 2, or both. The sums are twice the centre so that the plane may run through cells or
// between them.
struct Mirror {
    bool x = false, z = false;
    int sumX = 0, sumZ = 0;

    bool any() const { return x || z; }
    Vector3Int Image(const Vector3Int& c, bool acrossX, bool acrossZ) const;
    CellBox Image(const CellBox& b, bool acrossX, bool acrossZ) const;
    // A quarter-turn count seen in the mirror: each mirror turns the other way round.
    static int ImageRotation(int rot, bool acrossX, bool acrossZ);
    // The regions to edit: the region itself first, then its images (one, or three with both).
    // Each with the rotation that belongs to it.
    struct Part {
        CellRegion region;
        int rot = 0;
    };
    std::vector<Part> Parts(const CellRegion& region, int rot) const;
};

namespace ToolShapes {

// Every cell on the straight line from a to b, both included, one per step along the longest axis.
std::vector<Vector3Int> Line(const Vector3Int& a, const Vector3Int& b);
// The axis (0 x, 1 y, 2 z) of the face a ray came through, from the cell it hit and the cell before
// it; y when they are the same (the ground).
int FaceAxis(const Vector3Int& cell, const Vector3Int& before);
// A square of size × size cells centred on `center` (one cell more on the high side for an even
// size), flat across `axis`.
CellBox BrushSquare(const Vector3Int& center, int axis, int size);

}  // namespace ToolShapes

// A piece of a map lifted out: blocks with their layer and their place from the piece's low corner.
struct ClipBlock {
    int layer = 0;
    Vector3Int offset{0};
    int32_t index = 0;
    int rot = 0;
    std::string data;
    bool operator==(const ClipBlock&) const = default;
};

struct Clip {
    Vector3Int size{0};  // of the box it came from
    std::vector<ClipBlock> blocks;

    bool empty() const { return blocks.empty(); }
    // The piece turned a quarter about the vertical axis, as a block's quarter turn turns it: x
    // goes to −z and z to x. The box's width and depth swap; every block turns once more, unless
    // `mayTurn` says its palette entry must not turn.
    Clip Turned(const std::function<bool(int32_t index)>& mayTurn) const;
};

}  // namespace vimble::studio
