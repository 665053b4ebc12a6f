/*
 * Carries out edits to a block and leaves traces of them in two per-thread records that caches
 * poll: a count of position writes and a ring of logged changes. Coordinate setters clamp, store,
 * count and log; rotation and index setters only log. Construction counts but does not log, since
 * a new record has no shown place yet. Deletion logs a record that was shown, then returns its
 * memory to the batch or the heap.
 */
#include "blockmap/core/VimbleBlock.h"

#include <algorithm>
#include <limits>

#include "blockmap/core/VimbleBlockBatch.h"
#include "engine/core/Reflection.h"

namespace VimbleMapEditor::Core {

namespace {
template <class Stored>
Stored ClampTo(int32_t value) {
    // The limits pass through int32_t, so Stored must fit inside it. For uint16_t, -5 becomes 0
    // and 70000 becomes 65535.
    return static_cast<Stored>(
        std::clamp<int32_t>(value, std::numeric_limits<Stored>::min(), std::numeric_limits<Stored>::max()));
}
}  // namespace

thread_local uint64_t VimbleBlock::positionWrites_ = 0;
thread_local uint64_t VimbleBlock::changes_ = 0;
thread_local VimbleBlock::Change VimbleBlock::changeLog_[VimbleBlock::kChangeLogSize];

VimbleBlock::VimbleBlock(const Vector3Int& position, int32_t index, int32_t rotation)
    : m_X(ClampTo<int16_t>(position.x)),
      m_Y(ClampTo<uint16_t>(position.y)),
      m_Z(ClampTo<int16_t>(position.z)),
      m_RotZ(static_cast<uint8_t>(std::clamp(rotation, 0, MAX_ROTATION))),
      m_Index(index) {
    ++positionWrites_;
}

void VimbleBlock::LogChange(bool gone) const {
    // The slot wraps at 512, so change 512 overwrites change 0. The entry takes the old count as
    // its number, before the increment.
    changeLog_[changes_ % kChangeLogSize] = {this, shownAt_.value, gone};
    ++changes_;
}

VimbleBlock::VimbleBlock(const VimbleBlock& other)
    : m_X(other.m_X),
      m_Y(other.m_Y),
      m_Z(other.m_Z),
      m_RotZ(other.m_RotZ),
      m_Index(other.m_Index),
      m_Data(other.m_Data) {
    ++positionWrites_;
}

VimbleBlock::VimbleBlock(VimbleBlock&& other) noexcept
    : m_X(other.m_X),
      m_Y(other.m_Y),
      m_Z(other.m_Z),
      m_RotZ(other.m_RotZ),
      m_Index(other.m_Index),
      m_Data(std::move(other.m_Data)) {
    ++positionWrites_;
}

VimbleBlock& VimbleBlock::operator=(const VimbleBlock& other) {
    // The temporary takes the string copy first, so if that throws, this block is unchanged. It
    // also counts as a position write of its own.
    if (this != &other) *this = VimbleBlock(other);
    return *this;
}

VimbleBlock& VimbleBlock::operator=(VimbleBlock&& other) noexcept {
    m_X = other.m_X;
    m_Y = other.m_Y;
    m_Z = other.m_Z;
    m_RotZ = other.m_RotZ;
    m_Index = other.m_Index;
    if (this != &other) m_Data = std::move(other.m_Data);
    ++positionWrites_;
    LogChange();
    return *this;
}

void VimbleBlock::SetPosition(const Vector3Int& position) {
    // Each call logs separately, so one move uses three of the log's entries.
    SetX(position.x);
    SetY(position.y);
    SetZ(position.z);
}

void VimbleBlock::SetX(int32_t value) {
    m_X = ClampTo<int16_t>(value);
    ++positionWrites_;
    LogChange();
}
void VimbleBlock::SetY(int32_t value) {
    m_Y = ClampTo<uint16_t>(value);
    ++positionWrites_;
    LogChange();
}
void VimbleBlock::SetZ(int32_t value) {
    m_Z = ClampTo<int16_t>(value);
    ++positionWrites_;
    LogChange();
}
void VimbleBlock::SetRotZ(int32_t value) {
    m_RotZ = static_cast<uint8_t>(std::clamp(value, 0, MAX_ROTATION));
    LogChange();
}
void VimbleBlock::SetIndex(int32_t value) {
    m_Index = value;
    LogChange();
}

void VimbleBlock::RepairStored(engine::ReadContext& ctx) {
    if (m_RotZ <= MAX_ROTATION) return;
    ctx.WarnOnce("m_RotZ", "m_RotZ is " + std::to_string(m_RotZ) +
                               ", but a block turns by 0 to 3 quarter turns: read as 3 (here and in any "
                               "further block of the file)");
    m_RotZ = static_cast<uint8_t>(MAX_ROTATION);
}

void* VimbleBlock::operator new(size_t size) {
    return ::operator new(size);
}

void VimbleBlock::operator delete(VimbleBlock* block, std::destroying_delete_t) {
    // A record that a cache showed is gone: another made at the same address must not pass for it.
    if (block->shownAt_.value != kNotShown) block->LogChange(true);
    // Read while the record still exists: a destroying delete runs before the destructor, which
    // therefore has to be called explicitly below.
    const bool batched = block->batched_.value != 0;
    block->~VimbleBlock();
    if (batched)
        VimbleBlockBatch::Release(block);
    else
        ::operator delete(block);
}

}  // namespace VimbleMapEditor::Core
