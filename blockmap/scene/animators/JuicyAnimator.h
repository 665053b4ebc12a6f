#pragma once
// A build-up that grows blocks from the centre of the map's bottom face outwards: a block starts
// later the farther it lies from that point, and grows over a share of the play along an ease curve.
// Hidden blocks are switched off, or with m_AlwaysActiveBlocks kept on and scaled to zero (cheaper
// for scenes where switching objects is costly, and the block keeps its components running).

#include "blockmap/scene/animators/VimbleAnimator.h"
#include "engine/animation/AnimationCurve.h"

namespace VimbleMapEditor::Core {

class JuicyAnimator : public VimbleAnimator {
  public:
    // The normalised point blocks grow from: the centre of the bottom face.
    static const engine::Vector3 CENTER_POS;
    // Distance from CENTER_POS at which a block starts growing at 1 − m_BlockEase.
    static constexpr float SPREAD_DIVISOR = 1.119f;

    float m_BlockEase = 0.3f;
    engine::AnimationCurve m_BlockEaseCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    bool m_AlwaysActiveBlocks = false;
    // Full scale of a block, taken from the cell scale before each play.
    engine::Vector3 BlockLocalScale{1, 1, 1};

    void BeforePlay() override;
    float GetSpreadAmount(const engine::Vector3& normalisedPosition) override;
    int32_t SetSpreadAmount(engine::Transform& block, float amount) override;

    // The cell size on every axis when a renderer on this object scales its blocks by the cell,
    // else (1, 1, 1).
    engine::Vector3 GetCellScale() const;
    static float J_Remap(float l, float r, float newL, float newR, float t) {
        return Remap(l, r, newL, newR, t);
    }

    static void Reflect(engine::TypeBuilder& b);
};

}  // namespace VimbleMapEditor::Core
