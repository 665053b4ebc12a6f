#pragma once
// An example animator that builds the map up along its z axis, switching blocks on and off like the
// base animator.

#include "blockmap/scene/animators/VimbleAnimator.h"

namespace VimbleMapEditor::Test {

class VAnimatorExample : public Core::VimbleAnimator {
  public:
    float GetSpreadAmount(const engine::Vector3& normalisedPosition) override;
    int32_t SetSpreadAmount(engine::Transform& block, float amount) override;
};

}  // namespace VimbleMapEditor::Test
