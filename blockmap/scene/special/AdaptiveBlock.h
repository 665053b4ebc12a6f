#pragma once
// A special block that picks its look from its six neighbours: it measures which neighbours are
// solid (any block, or only blocks of its own palette index; in any layer or only its own; the space
// below height 0 counting as ground or not) and shows the first variant whose code fits. It acts in
// Release mode only; a copy never turns. Its component removes itself after the one hook.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "blockmap/core/Vector3Int.h"
#include "blockmap/scene/special/AdaptiveData.h"
#include "blockmap/scene/special/VBlock.h"

namespace VimbleMapEditor::Core {

class AdaptiveBlock : public VBlock {
  public:
    // Offsets of the neighbours, indexed by AdaptivePosition.
    static const std::array<Vector3Int, 6> ADP_POS_XYZ;

    std::vector<AdaptiveData>& Templates() { return m_Templates; }
    const std::vector<AdaptiveData>& Templates() const { return m_Templates; }
    bool AdaptDifferentBlock() const { return m_AdaptDifferentBlock; }
    void SetAdaptDifferentBlock(bool value) { m_AdaptDifferentBlock = value; }
    bool AdaptDifferentLayer() const { return m_AdaptDifferentLayer; }
    void SetAdaptDifferentLayer(bool value) { m_AdaptDifferentLayer = value; }
    bool AdaptGround() const { return m_AdaptGround; }
    void SetAdaptGround(bool value) { m_AdaptGround = value; }

    void OnBlockLoaded(VimbleRenderer* renderer, VimbleBlock* block) override;
    std::string GetPaletteLabel() const override { return "A"; }
    bool AllowRotate() const override { return false; }

    // The first variant that fits the measured neighbours, or 0 when none does.
    int32_t GetTemplateIndexFromSurrounded(VimbleRenderer* renderer, VimbleBlock* block,
                                           int layerIndex) const;

    // Bits 0 … 15; other indices read false and change nothing.
    static bool GetBit(int16_t value, int index);
    static int16_t SetBitValue(int16_t value, int index, bool bitValue);
    // Whether every position that `center` requires has the state it requires in `surround`.
    static bool CodeFit(int16_t center, int16_t surround);
    static void DestroyAllChirldrenImmediate(engine::Transform* target);

    static void Reflect(engine::TypeBuilder& b);

  private:
    std::vector<AdaptiveData> m_Templates;
    bool m_AdaptDifferentBlock = true;
    bool m_AdaptDifferentLayer = true;
    bool m_AdaptGround = true;
};

}  // namespace VimbleMapEditor::Core
