#pragma once
// One block of a layer: a grid cell, a quarter-turn rotation, a palette index and free text for
// special blocks. Blocks have identity: layers and maps hand out the stored object and callers edit
// it in place. The fields keep the stored widths; every setter clamps into them instead of failing.

#include <cstdint>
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
    void SetIndex(int32_t value) { m_Index = value; }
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

  private:
    static thread_local uint64_t positionWrites_;

    int16_t m_X = 0;
    uint16_t m_Y = 0;
    int16_t m_Z = 0;
    uint8_t m_RotZ = 0;
    int32_t m_Index = 0;
    std::string m_Data;
};

}  // namespace VimbleMapEditor::Core

template <>
struct engine::Codec<std::unique_ptr<VimbleMapEditor::Core::VimbleBlock>>
    : VimbleMapEditor::Core::NullableRecordCodec<VimbleMapEditor::Core::VimbleBlock> {};
