#pragma once
// Answers "which block is at this grid cell" from a hash of the map's positions instead of walking
// every record, with exactly the answer of the walk: the first match in layer-then-block order,
// skipping missing records, hidden layers when asked, and every layer but one when a layer is named.
//
// The index is a cache of the map and keeps itself right: before each answer it compares what it
// was built from (the map, each layer's record and list, and the count of block position writes,
// which every setter, every record made and every copy, move, assignment and swap of records raises)
// and builds itself again when anything differs, and it checks every record it holds for the cell
// asked about (records moved between places of a list). So edits made through the renderer, through
// the map's and the blocks' own operations, straight into the lists or the records, or by special
// blocks during a load are all seen.

#include <cstdint>
#include <vector>

#include "blockmap/core/Vector3Int.h"
#include "blockmap/scene/index/BlockLocation.h"

namespace VimbleMapEditor::Core {

class VimbleBlock;
class VimbleMap;

class VimbleBlockIndex {
  public:
    BlockLocation Find(const VimbleMap& map, const Vector3Int& pos, int layerIndex, bool visibleLayerOnly);
    // The straightforward walk over the records, the reference the index answers like.
    static BlockLocation LinearWalk(const VimbleMap& map, const Vector3Int& pos, int layerIndex,
                                    bool visibleLayerOnly);

    // Whether the index was built from `map` as it is now.
    bool IsCurrent(const VimbleMap& map) const;
    // Takes in the block just appended to layer `layerIndex` of a map the index was current for
    // before the append, instead of building again.
    void Appended(const VimbleMap& map, int layerIndex);
    void Invalidate() { map_ = nullptr; }

    // One number per grid cell a block can stand on (stored coordinates are 16 bits wide); kOffGrid
    // for every other position, so that no neighbour past the grid's edge wraps onto a real cell.
    static constexpr uint64_t kOffGrid = ~uint64_t(0);
    static uint64_t Key(const Vector3Int& pos);
    // Times the index was built from scratch (for tests and benchmarks).
    uint64_t builds() const { return builds_; }

  private:
    // The entries at one position form a chain in layer-then-block order, made of runs, one per layer
    // present there. A run's first entry links to the run's last, every other entry to the run's
    // first; entries of a run are made in chain order, so a link to a later entry marks a first one.
    // Appends thereby cost the same however long the chain is: an append behind the chain's tail
    // touches the tail's run only, one into a layer in front of others steps over whole runs.
    struct Entry {
        int32_t layer;
        int32_t block;
        const VimbleBlock* record;
        int32_t next;  // the next entry at the same position, in layer-then-block order; -1 ends
        int32_t run;   // see above
    };
    struct Slot {
        uint64_t key = kEmpty;
        int32_t head = -1;
        int32_t tail = -1;
    };
    struct LayerPrint {
        const void* layer;
        const void* records;
        size_t count;
    };
    static constexpr uint64_t kEmpty = kOffGrid;

    void Build(const VimbleMap& map);
    // Blocks of one layer come in increasing block order (a build walks the lists, an append adds
    // the last block of a list).
    void Insert(uint64_t key, int32_t layer, int32_t block, const VimbleBlock* record);
    int32_t RunStart(int32_t entry) const;
    void AppendToRun(int32_t runStart, int32_t entry);
    Slot* FindSlot(uint64_t key);
    void Stamp(const VimbleMap& map);
    BlockLocation Search(const VimbleMap& map, const Vector3Int& pos, int layerIndex, bool visibleLayerOnly,
                         bool& stale);

    const VimbleMap* map_ = nullptr;
    uint64_t positionWrites_ = 0;
    std::vector<LayerPrint> prints_;
    std::vector<Slot> slots_;  // open addressing, a power of two long
    std::vector<Entry> entries_;
    size_t used_ = 0;
    uint64_t builds_ = 0;
};

}  // namespace VimbleMapEditor::Core
