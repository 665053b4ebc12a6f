#pragma once
// A test of one parameter that a transition needs to pass.

#include <string>

#include "engine/core/EnumNames.h"

namespace engine {

enum class ConditionMode {
    Equals,   // a bool parameter equals `value`
    Greater,  // a float parameter is above `threshold`
    Less,     // a float parameter is below `threshold`
    Trigger,  // a trigger is set; firing the transition consumes it
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::Equals;
    bool value = true;
    float threshold = 0;

    template <class B>
    static void Reflect(B& b) {
        b.Field("parameter", &AnimatorCondition::parameter)
            .Field("mode", &AnimatorCondition::mode)
            .Field("value", &AnimatorCondition::value)
            .Field("threshold", &AnimatorCondition::threshold);
    }
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::ConditionMode, {{engine::ConditionMode::Equals, "Equals"},
                                          {engine::ConditionMode::Greater, "Greater"},
                                          {engine::ConditionMode::Less, "Less"},
                                          {engine::ConditionMode::Trigger, "Trigger"}});
