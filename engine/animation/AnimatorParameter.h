/*
 * Describes one controller input as plain data: the type decides which default counts, and a
 * Trigger uses neither of them. Reflect and the name table at the end let content files give the
 * type as text such as "Float".
 */
#pragma once
// A named input of an animator controller, with the value an animator starts with.

#include <string>

#include "engine/core/EnumNames.h"

namespace engine {

enum class AnimatorParameterType { Bool, Float, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    bool defaultBool = false;  // Bool
    float defaultFloat = 0;    // Float

    // A template, so it works with whatever builder offers a chainable Field.
    template <class B>
    static void Reflect(B& b) {
        b.Field("name", &AnimatorParameter::name)
            .Field("type", &AnimatorParameter::type)
            .Field("defaultBool", &AnimatorParameter::defaultBool)
            .Field("defaultFloat", &AnimatorParameter::defaultFloat);
    }
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::AnimatorParameterType, {{engine::AnimatorParameterType::Bool, "Bool"},
                                                  {engine::AnimatorParameterType::Float, "Float"},
                                                  {engine::AnimatorParameterType::Trigger, "Trigger"}});
