#pragma once
// One block of a layer: a grid cell, a quarter-turn rotation, a palette index and free text for
// special blocks. Blocks have identity: layers and maps hand out the stored object and callers edit
// it in place. The fields keep the stored widths; every setter clamps into them instead of failing.
//
// Blocks made in bulk (VimbleBlockBatch) share one allocation; `delete` of any block, which is what
// its owning pointer does, gives back what that block took.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "blockmap/core/NullableRecordCodec.h"
#include "blockmap/core/Vector3Int.h"

namespace VimbleMapEditor::Core {

class VimbleBlock {
  public:
    static constexpr int32_t MAX_ROTATION = 3;

    // A record made, copied, moved or assigned may stand somewhere a cache did not see it before (a
    // fresh one may even reuse a freed record's memory): each counts as a position write.
    VimbleBlock() { ++positionWrites_; }
    // A block at `position` with a palette index and rotation, clamped as the setters clamp.
    VimbleBlock(const Vector3Int& position, int32_t index, int32_t rotation);
    VimbleBlock(const VimbleBlock& other);
    VimbleBlock(VimbleBlock&& other) noexcept;
    VimbleBlock& operator=(const VimbleBlock& other);
    VimbleBlock& operator=(VimbleBlock&& other) noexcept;
    ~VimbleBlock() = default;

    Vector3Int Position() const { return {m_X, m_Y, m_Z}; }
    void SetPosition(const Vector3Int& position);

    int32_t X() const { return m_X; }
    void SetX(int32_t value);
    int32_t Y() const { return m_Y; }
    void SetY(int32_t value);
    int32_t Z() const { return m_Z; }
    void SetZ(int32_t value);
    int32_t RotZ() const { return m_RotZ; }
    void SetRotZ(int32_t value);
    int32_t Index() const { return m_Index; }
    void SetIndex(int32_t value);
    const std::string& Data() const { return m_Data; }
    void SetData(std::string value) { m_Data = std::move(value); }

    template <class B>
    static void Reflect(B& b) {
        b.Field("m_X", &VimbleBlock::m_X)
            .Field("m_Y", &VimbleBlock::m_Y)
            .Field("m_Z", &VimbleBlock::m_Z)
            .Field("m_RotZ", &VimbleBlock::m_RotZ)
            .Field("m_Index", &VimbleBlock::m_Index)
            .Field("m_Data", &VimbleBlock::m_Data);
    }
    // A stored rotation above three quarter turns cannot come from the setters (the file was edited):
    // it is clamped to 3 like every other stored value, and the file's first such block is named.
    void RepairStored(engine::ReadContext& ctx);

    // How many position writes blocks have seen on this thread, any block's: every coordinate set, and
    // every record made, copied, moved, assigned or swapped. Caches keyed on block positions (the
    // renderer's position index) compare it to learn that a block may have moved.
    static uint64_t PositionWrites() { return positionWrites_; }

    // The change log of this thread: every write of a block's position, rotation or palette index and
    // every deletion of a block, the last kChangeLogSize of them kept. A cache of how a map is shown
    // (the renderer's objects) reads the entries made since it was last current, instead of visiting
    // every record, and visits every record when more were made than the log keeps.
    struct Change {
        const VimbleBlock* block;  // to compare with: the record may be gone
        uint32_t shownAt;          // the block's ShownAt() when the change was made
        bool gone;                 // the record was deleted
    };
    static constexpr size_t kChangeLogSize = 512;
    static constexpr uint32_t kNotShown = ~uint32_t(0);
    // Changes logged on this thread so far (a count that only grows).
    static uint64_t Changes() { return changes_; }
    // Change number n, for Changes() − kChangeLogSize ≤ n < Changes().
    static const Change& ChangeAt(uint64_t n) { return changeLog_[n % kChangeLogSize]; }
    // Where a cache last found this record in its layer's list (kNotShown when none did), so that a
    // logged change is found again without a search. Only a hint: a cache checks it before use, and a
    // copy of a record starts without one.
    uint32_t ShownAt() const { return shownAt_.value; }
    void SetShownAt(uint32_t place) const { shownAt_.value = place; }

    // A block made on its own is an allocation of its own; deleting a block of a batch gives its place
    // back to the batch instead.
    static void* operator new(size_t size);
    static void operator delete(VimbleBlock* block, std::destroying_delete_t);

  private:
    friend class VimbleBlockBatch;

    // A value that belongs to the storage of one record, not to its contents: a copy starts with the
    // default and an assignment leaves the target's own.
    template <class T, T kDefault>
    struct OwnValue {
        mutable T value = kDefault;
        OwnValue() = default;
        OwnValue(const OwnValue&) noexcept {}
        OwnValue& operator=(const OwnValue&) noexcept { return *this; }
    };

    void LogChange(bool gone = false) const;

    static thread_local uint64_t positionWrites_;
    static thread_local uint64_t changes_;
    static thread_local Change changeLog_[kChangeLogSize];

    int16_t m_X = 0;
    uint16_t m_Y = 0;
    int16_t m_Z = 0;
    uint8_t m_RotZ = 0;
    OwnValue<uint8_t, 0> batched_;  // 1 when the record lives in a batch's storage
    int32_t m_Index = 0;
    OwnValue<uint32_t, kNotShown> shownAt_;
    std::string m_Data;
};

}  // namespace VimbleMapEditor::Core

template <>
struct engine::Codec<std::unique_ptr<VimbleMapEditor::Core::VimbleBlock>>
    : VimbleMapEditor::Core::NullableRecordCodec<VimbleMapEditor::Core::VimbleBlock> {};
