#include "engine/animation/AnimatorController.h"

#include <fmt/format.h>

#include <set>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace engine {

void AnimatorController::Reflect(AssetBuilder& b) {
    b.Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("transitions", &AnimatorController::transitions)
        .Field("defaultState", &AnimatorController::defaultState);
}

int AnimatorController::FindState(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == parameterName) return static_cast<int>(i);
    return -1;
}

// An empty or unknown default falls back to the first state, so -1 means that there are no states
// at all.
int AnimatorController::DefaultStateIndex() const {
    if (states.empty()) return -1;
    if (defaultState.empty()) return 0;
    const int found = FindState(defaultState);
    return found >= 0 ? found : 0;
}

namespace {
const char* KindName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

// Has to agree with the animator's own mapping: binding silently drops transitions whose parameter
// type does not match, and the messages built here are what explains it.
AnimatorParameterType KindFor(ConditionMode mode) {
    switch (mode) {
        case ConditionMode::Equals:
            return AnimatorParameterType::Bool;
        case ConditionMode::Greater:
        case ConditionMode::Less:
            return AnimatorParameterType::Float;
        case ConditionMode::Trigger:
            return AnimatorParameterType::Trigger;
    }
    return AnimatorParameterType::Bool;
}
}  // namespace

// Goes through the whole controller instead of stopping at the first problem. An empty result
// means that nothing was found.
std::vector<std::string> AnimatorController::Validate() const {
    std::vector<std::string> problems;
    std::set<std::string> seen;
    for (const auto& p : parameters) {
        if (p.name.empty()) problems.push_back("a parameter has no name");
        // The insert fails for a name already seen, so a name declared three times is reported
        // twice.
        if (!seen.insert(p.name).second)
            problems.push_back(fmt::format("parameter '{}' is declared twice", p.name));
    }
    // States and parameters are separate sets of names, so a state may share its name with a
    // parameter.
    seen.clear();
    for (const auto& s : states) {
        if (!seen.insert(s.name).second)
            problems.push_back(fmt::format("state '{}' is declared twice", s.name));
        if (!s.speedParameter.empty()) {
            const int p = FindParameter(s.speedParameter);
            if (p < 0)
                problems.push_back(
                    fmt::format("state '{}': speed parameter '{}' does not exist", s.name, s.speedParameter));
            else if (parameters[p].type != AnimatorParameterType::Float)
                problems.push_back(
                    fmt::format("state '{}': speed parameter '{}' is not a float", s.name, s.speedParameter));
        }
    }
    // An empty default is valid and stands for the first state.
    if (!defaultState.empty() && FindState(defaultState) < 0)
        problems.push_back(fmt::format("default state '{}' does not exist", defaultState));
    for (size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        // The index counts from 0 in list order, which tells apart transitions between the same
        // two states.
        const std::string which = fmt::format("transition {} ('{}' to '{}')", i, t.from, t.to);
        if (t.from != AnimatorTransition::kAnyState && FindState(t.from) < 0)
            problems.push_back(which + ": source state does not exist");
        if (FindState(t.to) < 0) problems.push_back(which + ": target state does not exist");
        for (const auto& c : t.conditions) {
            const int p = FindParameter(c.parameter);
            if (p < 0) {
                problems.push_back(fmt::format("{}: parameter '{}' does not exist", which, c.parameter));
            } else if (parameters[p].type != KindFor(c.mode)) {
                problems.push_back(fmt::format("{}: parameter '{}' is a {}, the condition needs a {}", which,
                                               c.parameter, KindName(parameters[p].type),
                                               KindName(KindFor(c.mode))));
            }
        }
    }
    return problems;
}

// Prefers the asset path, then the name, then a fixed text, so a log line is never left without a
// label.
std::string AnimatorController::Describe() const {
    if (!assetPath.empty()) return assetPath;
    return name.empty() ? std::string("(unnamed controller)") : name;
}

void AnimatorController::WarnOnce() const {
    // The flag belongs to the controller, so animators that share it produce one report between
    // them, and changes made after the first call are not reported.
    if (warned_) return;
    warned_ = true;
    for (const auto& line : Validate())
        Log::Warning(fmt::format("animator controller {}: {}", Describe(), line));
}

}  // namespace engine
