/*
 * Translates one neighbour position's requirement to and from two bits of the variant's code, p
 * for the state and p + 6 for whether it matters, using AdaptiveBlock's bit helpers.
 */
#include "blockmap/scene/special/AdaptiveData.h"

#include "blockmap/scene/special/AdaptiveBlock.h"

namespace VimbleMapEditor::Core {

AdaptiveState AdaptiveData::GetAdaptiveState(AdaptivePosition pos) const {
    const int p = static_cast<int>(pos);
    if (!AdaptiveBlock::GetBit(Adaptive, p + 6)) return AdaptiveState::Anything;
    return AdaptiveBlock::GetBit(Adaptive, p) ? AdaptiveState::Solid : AdaptiveState::Air;
}

void AdaptiveData::SetAdaptiveState(AdaptivePosition pos, AdaptiveState state) {
    const int p = static_cast<int>(pos);
    if (state == AdaptiveState::Anything) {
        Adaptive = AdaptiveBlock::SetBitValue(Adaptive, p + 6, false);
        return;
    }
    // From code 0, requiring Down solid gives 64 + 1 = 65; requiring Up air instead gives 128.
    Adaptive = AdaptiveBlock::SetBitValue(Adaptive, p + 6, true);
    Adaptive = AdaptiveBlock::SetBitValue(Adaptive, p, state == AdaptiveState::Solid);
}

}  // namespace VimbleMapEditor::Core
