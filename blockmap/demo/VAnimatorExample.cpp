/*
 * Uses normalised z alone as the spread amount, so blocks at equal z share one; switching stays
 * with the base.
 */
#include "blockmap/demo/VAnimatorExample.h"

namespace VimbleMapEditor::Test {

float VAnimatorExample::GetSpreadAmount(const engine::Vector3& normalisedPosition) {
    return normalisedPosition.z;
}

int32_t VAnimatorExample::SetSpreadAmount(engine::Transform& block, float amount) {
    return VimbleAnimator::SetSpreadAmount(block, amount);
}

}  // namespace VimbleMapEditor::Test
