#pragma once
// Blocks made in bulk: one allocation holds the records of a whole stage or file instead of one
// allocation each, made by any number of threads at once, each filling its own run of places. The
// records are ordinary blocks afterwards, owned one by one (std::unique_ptr); deleting one gives its
// place back, and the allocation is freed with the last of its blocks, whenever and on whichever
// thread that is. Places are not reused before that: a batch suits records made together that
// mostly live together (a generated or loaded map).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "blockmap/core/Vector3Int.h"
#include "blockmap/core/VimbleBlock.h"

namespace VimbleMapEditor::Core {

class VimbleBlockBatch {
  public:
    // Storage for `count` blocks (nothing is allocated for 0).
    explicit VimbleBlockBatch(size_t count);
    // Places that were never filled are given back; the storage stays while blocks of it live.
    ~VimbleBlockBatch();
    VimbleBlockBatch(const VimbleBlockBatch&) = delete;
    VimbleBlockBatch& operator=(const VimbleBlockBatch&) = delete;

    size_t size() const { return count_; }

    // Fills the places first, first + 1, … in turn, for one thread; writers of one batch must not
    // share places. Each block made goes into the next entry of `out`, which must be empty.
    class Writer {
      public:
        Writer(VimbleBlockBatch& batch, size_t first, std::unique_ptr<VimbleBlock>* out)
            : batch_(batch), next_(first), out_(out) {}
        ~Writer() { batch_.made_.fetch_add(made_, std::memory_order_relaxed); }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        void Put(const Vector3Int& position, int32_t index, int32_t rotation) noexcept {
            VimbleBlock* b = ::new (batch_.Place(next_++)) VimbleBlock(position, index, rotation);
            b->batched_.value = 1;
            (out_++)->reset(b);
            ++made_;
        }

        // Leaves the next place (and entry of `out`) empty.
        void Skip() noexcept {
            ++next_;
            ++out_;
        }

      private:
        VimbleBlockBatch& batch_;
        size_t next_;
        std::unique_ptr<VimbleBlock>* out_;
        size_t made_ = 0;
    };

    // Gives back the place of a batch's block whose destructor has run (VimbleBlock's operator delete).
    static void Release(VimbleBlock* block) noexcept;

    // Storage comes in segments of kSegmentBytes, each aligned to its size and starting with a pointer
    // to the batch's control record, so that a block finds its batch from its own address.
    static constexpr size_t kSegmentBytes = size_t(1) << 16;

  private:
    struct Control;
    static constexpr size_t kHeaderBytes = 64;
    static constexpr size_t kPerSegment = (kSegmentBytes - kHeaderBytes) / sizeof(VimbleBlock);

    void* Place(size_t i) const {
        return static_cast<char*>(storage_) + (i / kPerSegment) * kSegmentBytes + kHeaderBytes +
               (i % kPerSegment) * sizeof(VimbleBlock);
    }
    static void Drop(Control* control, size_t n) noexcept;

    size_t count_;
    void* storage_ = nullptr;
    Control* control_ = nullptr;
    std::atomic<size_t> made_{0};
};

}  // namespace VimbleMapEditor::Core
