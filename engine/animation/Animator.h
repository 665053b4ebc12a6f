#pragma once
// Plays an AnimatorController on the objects under its own object.
//
// Each frame (Update, scaled time): the current state's clock advances by the frame time times the
// state's rate; then the first transition in the controller's list whose source is the current state
// (or "*", unless it leads to the current state), whose conditions all hold and whose exit time, if any,
// has passed fires once (its triggers are consumed); then the pose is written to the animated objects.
// A transition with a blend time fades from the pose at the moment it fired to the new state's pose.
// An object that no state animates at the moment goes back to the values it had when the animator bound
// its controller (the rest pose).
//
// Binding happens on first use (the first frame or parameter call) and again whenever `controller`
// changes; the objects the tracks name must exist by then. Parameters start at the controller's
// defaults. Operations on names the controller does not declare, or of another type, do nothing.
// Switching the object off and on again starts the controller over (default state, default
// parameters) unless `keepStateOnDisable` is set.

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Animator : public Component {
  public:
    Ref<AnimatorController> controller;
    float speed = 1;            // multiplies every state's rate; below 0 counts as 0
    bool unscaledTime = false;  // run on real frame time, unaffected by the time scale (screen intros)
    bool keepStateOnDisable = false;

    static void Reflect(TypeBuilder& b);

    void OnFrame();
    void OnEnabled();
    void OnDisabled();

    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    // The current value; false / 0 for names that are not a bool / float parameter.
    bool GetBool(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    // Whether a trigger is set and waiting for a transition to consume it.
    bool IsTriggerSet(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Jumps to a state by name (fading over blendTime seconds when above 0); unknown names do nothing.
    void Play(std::string_view state, float blendTime = 0);
    // Assigns the controller and binds it at once.
    void SetController(AnimatorController* c);
    // Binds the controller again, picking up objects that were created or renamed since.
    void Rebind();

    // The current state's name, empty when nothing is bound.
    std::string_view currentStateName() const;
    bool IsInState(std::string_view state) const { return !state.empty() && currentStateName() == state; }
    // Seconds the current state has played (times its rate), and that as a share of its clip.
    float stateTime() const { return stateTime_; }
    float normalizedTime() const;
    bool isBlending() const { return blending_; }

  private:
    struct Param {
        std::string name;
        AnimatorParameterType type;
        bool b = false;  // bool value, or whether a trigger is set
        float f = 0;
    };
    struct Channel {
        Ref<Transform> target;
        TrackProperty property;
        Vector3 restVec{0};
        Vector3 restEuler{0};
        Quaternion restRot{1, 0, 0, 0};
        bool restActive = true;
        // The pose being built this frame, and the pose a blend starts from.
        Vector3 vec{0};
        Quaternion rot{1, 0, 0, 0};
        bool active = true;
        Vector3 fromVec{0};
        Quaternion fromRot{1, 0, 0, 0};
        bool fromActive = true;
    };
    struct StateBinding {
        std::vector<const AnimationTrack*> trackOf;  // per channel; null where the state leaves it at rest
        float duration = 0;
        bool loop = true;
        float speed = 1;
        int speedParam = -1;
        float speedMin = 0, speedMax = 0;
    };
    struct Condition {
        int param;
        ConditionMode mode;
        bool value;
        float threshold;
    };
    struct Transition {
        int from;  // -1: any state
        int to;
        std::vector<Condition> conditions;
        float blendTime;
        bool hasExitTime;
        float exitTime;
    };

    bool EnsureBound();
    void Bind(AnimatorController* c);
    void Unbind();
    void ResetToDefaults();
    void Enter(int state, float blendTime);
    float Rate(int state) const;
    float ClipTime() const;
    int FindTransition() const;
    bool Holds(const Condition& c) const;
    void ComputePose();
    void ApplyPose();
    Param* FindParam(std::string_view name, AnimatorParameterType type);
    const Param* FindParam(std::string_view name, AnimatorParameterType type) const;
    const AnimatorParameter* FindDefault(std::string_view name, AnimatorParameterType type) const;
    bool IsBoundToCurrent() const;

    Ref<AnimatorController> bound_;
    std::vector<Param> params_;
    std::vector<Channel> channels_;
    std::vector<StateBinding> states_;
    std::vector<Transition> transitions_;
    int state_ = -1;
    float stateTime_ = 0;
    bool blending_ = false;
    float blendTime_ = 0;
    float blendElapsed_ = 0;
    bool wasDisabled_ = false;
};

}  // namespace engine
