#pragma once
// One state of an animator controller: the clip it plays and how fast.

#include <string>

#include "engine/animation/AnimationClip.h"

namespace engine {

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1;
    // When set, the play rate is `speed` times this float parameter clamped into
    // [speedParameterMin, speedParameterMax]. Rates below 0 count as 0.
    std::string speedParameter;
    float speedParameterMin = 0;
    float speedParameterMax = 1e6f;

    template <class B>
    static void Reflect(B& b) {
        b.Field("name", &AnimatorState::name)
            .Field("clip", &AnimatorState::clip)
            .Field("speed", &AnimatorState::speed)
            .Field("speedParameter", &AnimatorState::speedParameter)
            .Field("speedParameterMin", &AnimatorState::speedParameterMin)
            .Field("speedParameterMax", &AnimatorState::speedParameterMax);
    }
};

}  // namespace engine
