#pragma once
// The content of an animator: parameters with their defaults, states with their clips, and the
// transitions between them. A data asset file:
//
//   {"type": "AnimatorController", "name": "Fireman", "fields": {
//      "parameters":  [{"name": "move", "type": "Bool"}, {"name": "axe", "type": "Trigger"}],
//      "defaultState": "Idle",
//      "states":      [{"name": "Idle", "clip": {"loop": true, "tracks": [...]}}, ...],
//      "transitions": [{"from": "Idle", "to": "Run", "blendTime": 0.15,
//                       "conditions": [{"parameter": "move", "mode": "Equals", "value": true}]}]}}
//
// Many animators share one controller; none of them changes it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorParameter.h"
#include "engine/animation/AnimatorState.h"
#include "engine/animation/AnimatorTransition.h"
#include "engine/core/DataAsset.h"

namespace engine {

class AnimatorController : public DataAsset {
  public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state

    // Index of a state or parameter by name, -1 when there is none.
    int FindState(std::string_view stateName) const;
    int FindParameter(std::string_view parameterName) const;
    // Index of the state an animator starts in; -1 when the controller has no states.
    int DefaultStateIndex() const;

    // What is wrong with the controller as content, one line each: names that lead nowhere, conditions
    // that do not fit their parameter's type, parameters or states named twice. Empty when sound.
    std::vector<std::string> Validate() const;
    // Writes Validate()'s lines to the log as warnings, the first time it is asked.
    void WarnOnce() const;
    // How messages name the controller: its content path, else its name.
    std::string Describe() const;

    static void Reflect(AssetBuilder& b);

  private:
    mutable bool warned_ = false;
};

}  // namespace engine
