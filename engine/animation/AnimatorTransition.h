#pragma once
// A move from one state (or from any state, "*") to another when every condition holds and, with an
// exit time, once the source state has played that share of its clip.

#include <string>
#include <vector>

#include "engine/animation/AnimatorCondition.h"

namespace engine {

struct AnimatorTransition {
    static constexpr const char* kAnyState = "*";

    std::string from;  // a state name, or "*" for any state other than `to`
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float blendTime = 0;  // seconds over which the pose fades from the old state to the new one
    bool hasExitTime = false;
    float exitTime = 1;  // share of the source clip (1 = its end; loops count on past 1)

    template <class B>
    static void Reflect(B& b) {
        b.Field("from", &AnimatorTransition::from)
            .Field("to", &AnimatorTransition::to)
            .Field("conditions", &AnimatorTransition::conditions)
            .Field("blendTime", &AnimatorTransition::blendTime)
            .Field("hasExitTime", &AnimatorTransition::hasExitTime)
            .Field("exitTime", &AnimatorTransition::exitTime);
    }
};

}  // namespace engine
