#include "blockmap/core/VimbleBlockBatch.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace VimbleMapEditor::Core {

namespace {

// The storage of the batch freed last, kept for the next: a map made again (the generator run once
// more, a file loaded again) then writes to memory the system has already handed out, instead of
// taking a page fault on every page of fresh memory, which cost as much as making the blocks.
class StorageCache {
  public:
    static constexpr size_t kLimit = size_t(64) << 20;

    // Storage of at least `bytes`: the kept one when it is large enough, else a new allocation.
    void* Take(size_t bytes, size_t& got) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (kept_ && keptBytes_ >= bytes) {
                got = keptBytes_;
                return std::exchange(kept_, nullptr);
            }
        }
        got = bytes;
        return ::operator new(bytes, std::align_val_t(VimbleBlockBatch::kSegmentBytes));
    }
    void Give(void* storage, size_t bytes) {
        void* old = nullptr;
        if (bytes <= kLimit) {
            std::lock_guard<std::mutex> lock(mutex_);
            old = std::exchange(kept_, storage);
            keptBytes_ = bytes;
        } else {
            old = storage;
        }
        if (old) ::operator delete(old, std::align_val_t(VimbleBlockBatch::kSegmentBytes));
    }
    ~StorageCache() {
        if (kept_) ::operator delete(kept_, std::align_val_t(VimbleBlockBatch::kSegmentBytes));
    }

  private:
    std::mutex mutex_;
    void* kept_ = nullptr;
    size_t keptBytes_ = 0;
};

StorageCache& Cache() {
    static StorageCache cache;
    return cache;
}

}  // namespace

struct VimbleBlockBatch::Control {
    // Blocks still alive, plus one while the batch itself is: the storage goes when this reaches 0.
    std::atomic<size_t> live;
    size_t bytes;
};

VimbleBlockBatch::VimbleBlockBatch(size_t count) : count_(count) {
    static_assert(sizeof(Control*) + sizeof(Control) <= kHeaderBytes);
    if (count == 0) return;
    const size_t segments = (count + kPerSegment - 1) / kPerSegment;
    size_t bytes = 0;
    storage_ = Cache().Take(segments * kSegmentBytes, bytes);
    char* base = static_cast<char*>(storage_);
    control_ = new (base + sizeof(Control*)) Control{{count + 1}, bytes};
    for (size_t s = 0; s < segments; ++s)
        *reinterpret_cast<Control**>(base + s * kSegmentBytes) = control_;
}

VimbleBlockBatch::~VimbleBlockBatch() {
    if (!control_) return;
    const size_t made = made_.load(std::memory_order_relaxed);
    // Made more blocks than the batch holds: memory beyond it was written.
    if (made > count_) std::abort();
    // The blocks were made on other threads, whose position writes the caches of this one never
    // read: the batch counts as one here.
    if (made > 0) ++VimbleBlock::positionWrites_;
    Drop(control_, count_ - made + 1);
}

void VimbleBlockBatch::Release(VimbleBlock* block) noexcept {
    const auto segment = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t(kSegmentBytes) - 1);
    Drop(*reinterpret_cast<Control**>(segment), 1);
}

void VimbleBlockBatch::Drop(Control* control, size_t n) noexcept {
    if (control->live.fetch_sub(n, std::memory_order_acq_rel) != n) return;
    void* storage = reinterpret_cast<char*>(control) - sizeof(Control*);
    const size_t bytes = control->bytes;
    control->~Control();
    Cache().Give(storage, bytes);
}

}  // namespace VimbleMapEditor::Core
