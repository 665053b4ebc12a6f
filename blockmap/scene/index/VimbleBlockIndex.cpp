#include "blockmap/scene/index/VimbleBlockIndex.h"

#include "blockmap/core/VimbleMap.h"

namespace VimbleMapEditor::Core {
namespace {

uint64_t Mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// The first slot to try for a position. Eight cells in a row along z share a run of slots: a block
// and its neighbours are looked up together, and blocks mostly come in rows, so their lookups read a
// few cache lines instead of one line each.
size_t Home(uint64_t key, size_t mask) {
    constexpr uint64_t kRun = 8;
    const uint64_t inRun = (key >> 32) & (kRun - 1);  // the low bits of z
    return static_cast<size_t>(Mix(key & ~((kRun - 1) << 32)) + inRun) & mask;
}

}  // namespace

uint64_t VimbleBlockIndex::Key(const Vector3Int& pos) {
    if (pos.x < -32768 || pos.x > 32767 || pos.y < 0 || pos.y > 65535 || pos.z < -32768 || pos.z > 32767)
        return kOffGrid;
    return static_cast<uint64_t>(static_cast<uint16_t>(pos.x)) |
           (static_cast<uint64_t>(static_cast<uint16_t>(pos.y)) << 16) |
           (static_cast<uint64_t>(static_cast<uint16_t>(pos.z)) << 32);
}

BlockLocation VimbleBlockIndex::LinearWalk(const VimbleMap& map, const Vector3Int& pos, int layerIndex,
                                           bool visibleLayerOnly) {
    const auto searchLayer = [&](int l) -> BlockLocation {
        const VimbleLayer* layer = map[l];
        if (!layer || (visibleLayerOnly && !layer->Visible)) return {};
        for (int b = 0; b < layer->BlockCount(); ++b) {
            VimbleBlock* block = layer->Blocks[static_cast<size_t>(b)].get();
            if (block && block->Position() == pos) return {l, b, block};
        }
        return {};
    };
    if (layerIndex >= 0) return searchLayer(layerIndex);
    for (int l = 0; l < map.LayerCount(); ++l)
        if (BlockLocation found = searchLayer(l); found.found()) return found;
    return {};
}

bool VimbleBlockIndex::IsCurrent(const VimbleMap& map) const {
    if (map_ != &map || positionWrites_ != VimbleBlock::PositionWrites() ||
        prints_.size() != static_cast<size_t>(map.LayerCount()))
        return false;
    for (size_t l = 0; l < prints_.size(); ++l) {
        const VimbleLayer* layer = map.Layers()[l].get();
        const LayerPrint& p = prints_[l];
        if (p.layer != layer) return false;
        if (layer && (p.records != layer->Blocks.data() || p.count != layer->Blocks.size())) return false;
    }
    return true;
}

void VimbleBlockIndex::Stamp(const VimbleMap& map) {
    map_ = &map;
    positionWrites_ = VimbleBlock::PositionWrites();
    prints_.clear();
    for (const auto& layer : map.Layers())
        prints_.push_back(layer ? LayerPrint{layer.get(), layer->Blocks.data(), layer->Blocks.size()}
                                : LayerPrint{nullptr, nullptr, 0});
}

VimbleBlockIndex::Slot* VimbleBlockIndex::FindSlot(uint64_t key) {
    if (slots_.empty() || key == kEmpty) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(key, mask);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == key) return &s;
        if (s.key == kEmpty) return nullptr;
    }
}

int32_t VimbleBlockIndex::RunStart(int32_t entry) const {
    const int32_t link = entries_[static_cast<size_t>(entry)].run;
    return link >= entry ? entry : link;
}

// Puts `entry` behind the last entry of the run that starts at `runStart`.
void VimbleBlockIndex::AppendToRun(int32_t runStart, int32_t entry) {
    Entry& first = entries_[static_cast<size_t>(runStart)];
    Entry& last = entries_[static_cast<size_t>(first.run)];
    Entry& e = entries_[static_cast<size_t>(entry)];
    e.next = last.next;
    last.next = entry;
    first.run = entry;
    e.run = runStart;
}

void VimbleBlockIndex::Insert(uint64_t key, int32_t layer, int32_t block, const VimbleBlock* record) {
    if (key == kEmpty) return;
    if ((used_ + 1) * 2 > slots_.size()) {
        // Grow and put every position back; the chains keep their entries and their order.
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.key == kEmpty) continue;
            size_t i = Home(s.key, mask);
            while (slots_[i].key != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    const auto index = static_cast<int32_t>(entries_.size());
    entries_.push_back({layer, block, record, -1, index});
    const size_t mask = slots_.size() - 1;
    size_t i = Home(key, mask);
    while (slots_[i].key != kEmpty && slots_[i].key != key)
        i = (i + 1) & mask;
    Slot& s = slots_[i];
    if (s.key == kEmpty) {
        s = {key, index, index};
        ++used_;
        return;
    }
    const Entry& tail = entries_[static_cast<size_t>(s.tail)];
    if (tail.layer < layer) {  // a run of its own behind the chain
        entries_[static_cast<size_t>(s.tail)].next = index;
        s.tail = index;
        return;
    }
    if (tail.layer == layer) {  // the common case: behind the tail, in the tail's run
        AppendToRun(RunStart(s.tail), index);
        s.tail = index;
        return;
    }
    // An append to a layer in front of others at this position: find its run, or the place for one,
    // a run at a time.
    int32_t before = -1;  // the last entry of the run in front
    int32_t r = s.head;
    while (entries_[static_cast<size_t>(r)].layer < layer) {
        before = entries_[static_cast<size_t>(r)].run;
        r = entries_[static_cast<size_t>(before)].next;
    }
    if (entries_[static_cast<size_t>(r)].layer == layer) {
        AppendToRun(r, index);
        return;
    }
    entries_.back().next = r;
    if (before < 0)
        s.head = index;
    else
        entries_[static_cast<size_t>(before)].next = index;
}

void VimbleBlockIndex::Build(const VimbleMap& map) {
    slots_.clear();
    entries_.clear();
    used_ = 0;
    size_t total = 0;
    for (const auto& layer : map.Layers())
        if (layer) total += layer->Blocks.size();
    size_t size = 64;
    while (size < total * 2)
        size *= 2;
    slots_.assign(size, Slot{});
    entries_.reserve(total);
    for (int l = 0; l < map.LayerCount(); ++l) {
        const VimbleLayer* layer = map[l];
        if (!layer) continue;
        for (int b = 0; b < layer->BlockCount(); ++b)
            if (const VimbleBlock* block = layer->Blocks[static_cast<size_t>(b)].get())
                Insert(Key(block->Position()), l, b, block);
    }
    Stamp(map);
    ++builds_;
}

void VimbleBlockIndex::Appended(const VimbleMap& map, int layerIndex) {
    const VimbleLayer* layer = map[layerIndex];
    if (!layer || layer->Blocks.empty() || map_ != &map) {
        Invalidate();
        return;
    }
    const int32_t b = layer->BlockCount() - 1;
    if (const VimbleBlock* block = layer->Blocks.back().get())
        Insert(Key(block->Position()), layerIndex, b, block);
    Stamp(map);
}

BlockLocation VimbleBlockIndex::Search(const VimbleMap& map, const Vector3Int& pos, int layerIndex,
                                       bool visibleLayerOnly, bool& stale) {
    const Slot* slot = FindSlot(Key(pos));
    if (!slot) return {};
    // Only called while the index is current: every layer list has the record and length it was built
    // with, so each entry's indices are in range, and no block position was written since, so a record
    // still at its entry's place still stands at pos. What remains to check is that place itself: a
    // record moved within its list (two entries swapped in place) leaves the entry of its old place
    // pointing at another record, so every entry at pos is checked, not only the answer.
    const auto& layers = map.Layers();
    BlockLocation answer;
    for (int32_t i = slot->head; i >= 0;) {
        const Entry& e = entries_[static_cast<size_t>(i)];
        const VimbleLayer* layer = layers[static_cast<size_t>(e.layer)].get();
        VimbleBlock* record = layer->Blocks[static_cast<size_t>(e.block)].get();
        if (record != e.record) {
            stale = true;
            return {};
        }
        if (!answer.found() && (layerIndex < 0 || e.layer == layerIndex) &&
            (!visibleLayerOnly || layer->Visible))
            answer = {e.layer, e.block, record};
        i = e.next;
    }
    return answer;
}

BlockLocation VimbleBlockIndex::Find(const VimbleMap& map, const Vector3Int& pos, int layerIndex,
                                     bool visibleLayerOnly) {
    if (layerIndex >= map.LayerCount()) return {};
    if (!IsCurrent(map)) Build(map);
    bool stale = false;
    BlockLocation found = Search(map, pos, layerIndex, visibleLayerOnly, stale);
    if (stale) {
        Build(map);
        stale = false;
        found = Search(map, pos, layerIndex, visibleLayerOnly, stale);
    }
    return found;
}

}  // namespace VimbleMapEditor::Core
