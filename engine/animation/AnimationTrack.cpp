/*
 * Takes the latest key across all four curves; an empty curve counts as 0.
 */
#include "engine/animation/AnimationTrack.h"

#include <algorithm>

namespace engine {

float AnimationTrack::endTime() const {
    return std::max({x.endTime(), y.endTime(), z.endTime(), on.endTime()});
}

}  // namespace engine
