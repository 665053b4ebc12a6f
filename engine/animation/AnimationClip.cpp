/*
 * Gives a clip's playing time: a positive length wins over the tracks' keys.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>

namespace engine {

float AnimationClip::duration() const {
    if (length > 0) return length;
    float end = 0;
    for (const auto& t : tracks)
        end = std::max(end, t.endTime());
    return end;
}

}  // namespace engine
