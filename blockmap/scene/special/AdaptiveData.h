#pragma once
// One variant of an adaptive block: its template and the neighbour code it fits.
//
// Neighbour code (16 bits): bits 0 … 5 hold one state per AdaptivePosition (1 solid, 0 air); bits
// 6 … 11 say, per position, whether the variant requires that state (1) or accepts anything (0).
// Bits 12 … 15 are unused. A code of 0 fits every neighbourhood.

#include <cstdint>

#include "blockmap/core/TemplateRef.h"
#include "blockmap/scene/special/AdaptivePosition.h"

namespace VimbleMapEditor::Core {

class AdaptiveData {
  public:
    TemplateRef Template;
    int16_t Adaptive = 0;

    AdaptiveState GetAdaptiveState(AdaptivePosition pos) const;
    // Anything clears the position's "matters" bit and leaves its state bit; Solid and Air set both.
    void SetAdaptiveState(AdaptivePosition pos, AdaptiveState state);

    template <class B>
    static void Reflect(B& b) {
        b.Field("Template", &AdaptiveData::Template).Field("Adaptive", &AdaptiveData::Adaptive);
    }
};

}  // namespace VimbleMapEditor::Core
