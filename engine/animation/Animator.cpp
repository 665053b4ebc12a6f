#include "engine/animation/Animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// Active tracks are steps: the value of the last key at or before the time.
bool StepOn(const AnimationCurve& curve, float time, bool rest) {
    // A time before the first key reads that key's value. Keys (0, 1) and (2, 0) give on at 1.9
    // and off from 2 onwards, with no interpolation between them.
    const auto& keys = curve.keys();
    if (keys.empty()) return rest;
    float value = keys.front().value;
    for (const auto& k : keys) {
        if (k.time > time) break;
        value = k.value;
    }
    return value > 0.5f;
}

// Bind keeps a condition only if its parameter has exactly this type, so Holds can read the bool
// or the float without checking again.
AnimatorParameterType KindFor(ConditionMode mode) {
    switch (mode) {
        case ConditionMode::Greater:
        case ConditionMode::Less:
            return AnimatorParameterType::Float;
        case ConditionMode::Trigger:
            return AnimatorParameterType::Trigger;
        case ConditionMode::Equals:
            break;
    }
    return AnimatorParameterType::Bool;
}

}  // namespace

void Animator::Reflect(TypeBuilder& b) {
    b.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("unscaledTime", &Animator::unscaledTime)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable);
}

// --- binding ---------------------------------------------------------------------------------

bool Animator::IsBoundToCurrent() const {
    // A controller that died leaves bound_ empty while the binding still points into it.
    const bool bindingLost = !states_.empty() && bound_.Get() == nullptr;
    // Two null references with no states count as bound, so an animator without a controller does
    // not bind again on every call.
    return controller.Get() == bound_.Get() && !bindingLost;
}

// False when there is no controller or it has no states, since state_ then stays -1. The parameter
// setters ignore the result because parameters can exist without states.
bool Animator::EnsureBound() {
    if (!IsBoundToCurrent()) Bind(controller.Get());
    return state_ >= 0;
}

// Puts the animated objects back to rest before the channels are cleared. Otherwise a following
// Bind would capture the last animated pose as the new rest pose. Targets that no longer exist are
// skipped.
void Animator::Unbind() {
    for (auto& ch : channels_) {
        Transform* t = ch.target.Get();
        if (!t) continue;
        switch (ch.property) {
            case TrackProperty::LocalPosition:
                t->SetLocalPosition(ch.restVec);
                break;
            case TrackProperty::LocalEulerAngles:
                t->SetLocalRotation(ch.restRot);
                break;
            case TrackProperty::LocalScale:
                t->SetLocalScale(ch.restVec);
                break;
            case TrackProperty::Active:
                if (t->object().activeSelf() != ch.restActive) t->object().SetActive(ch.restActive);
                break;
        }
    }
    bound_ = nullptr;
    params_.clear();
    channels_.clear();
    states_.clear();
    transitions_.clear();
    state_ = -1;
    stateTime_ = 0;
    blending_ = false;
}

// The order of steps matters: objects return to rest before rest values are read, all channels
// exist before the states are sized to them, and a null controller stops with empty tables and no
// current state.
void Animator::Bind(AnimatorController* c) {
    Unbind();
    bound_ = c;
    if (!c) return;
    c->WarnOnce();

    // Copied in the controller's order, so an index from FindParameter also addresses params_.
    for (const auto& p : c->parameters)
        params_.push_back(Param{p.name, p.type, p.defaultBool, p.defaultFloat});

    // One channel per animated (object, property), shared by every state that animates it.
    std::vector<std::string> missing;
    // Returns the channel's index, creating the channel at first use, or -1 if the path finds no
    // object. Each missing path is kept once, however many tracks name it, so it is logged once
    // per binding.
    auto channelFor = [&](const AnimationTrack& track) -> int {
        Transform* target = transform().Find(track.path);
        if (!target) {
            if (std::find(missing.begin(), missing.end(), track.path) == missing.end())
                missing.push_back(track.path);
            return -1;
        }
        // Compares the transform that was found, not the path text, so two paths that lead to one
        // object share a channel.
        for (size_t i = 0; i < channels_.size(); ++i)
            if (channels_[i].target.Get() == target && channels_[i].property == track.property)
                return static_cast<int>(i);
        Channel ch;
        ch.target = target;
        ch.property = track.property;
        switch (track.property) {
            case TrackProperty::LocalPosition:
                ch.restVec = target->localPosition();
                break;
            case TrackProperty::LocalScale:
                ch.restVec = target->localScale();
                break;
            case TrackProperty::LocalEulerAngles:
                // The quaternion restores the rest rotation exactly; the Euler form supplies the
                // axes that a track has no curve for.
                ch.restRot = target->localRotation();
                ch.restEuler = math::ToEuler(ch.restRot);
                break;
            case TrackProperty::Active:
                ch.restActive = target->object().activeSelf();
                break;
        }
        channels_.push_back(ch);
        return static_cast<int>(channels_.size() - 1);
    };
    // Collected in a pass of its own because later states can still add channels. If state 0 uses
    // channel 0 and state 1 adds channel 1, both need two slots, with null where they animate
    // nothing.
    std::vector<std::vector<std::pair<int, const AnimationTrack*>>> perState(c->states.size());
    for (size_t s = 0; s < c->states.size(); ++s)
        for (const auto& track : c->states[s].clip.tracks)
            if (const int ch = channelFor(track); ch >= 0) perState[s].emplace_back(ch, &track);
    for (const auto& path : missing)
        Log::Warning(
            fmt::format("animator on '{}': controller {} animates '{}', which is not under the object",
                        object().name(), c->Describe(), path));

    for (size_t s = 0; s < c->states.size(); ++s) {
        const AnimatorState& src = c->states[s];
        StateBinding sb;
        sb.trackOf.assign(channels_.size(), nullptr);
        for (const auto& [ch, track] : perState[s])
            sb.trackOf[ch] = track;  // a later track of the same property wins
        sb.duration = src.clip.duration();
        sb.loop = src.clip.loop;
        sb.speed = src.speed;
        // A speed parameter that is missing or not a float leaves speedParam at -1, and the state
        // plays at its plain speed.
        if (!src.speedParameter.empty()) {
            const int p = c->FindParameter(src.speedParameter);
            if (p >= 0 && c->parameters[p].type == AnimatorParameterType::Float) sb.speedParam = p;
        }
        sb.speedMin = src.speedParameterMin;
        // std::clamp requires low <= high. A maximum below the minimum collapses the range: 0.5
        // and 0.2 become 0.5 and 0.5.
        sb.speedMax = std::max(src.speedParameterMin, src.speedParameterMax);
        states_.push_back(std::move(sb));
    }

    // Transitions that name something missing can never fire; Validate() has reported them.
    for (const auto& t : c->transitions) {
        Transition out{};
        out.from = t.from == AnimatorTransition::kAnyState ? -1 : c->FindState(t.from);
        out.to = c->FindState(t.to);
        // A failed lookup also gives -1, the mark for any state, so the source name is tested
        // again. Without that, a transition from an unknown state could fire from everywhere.
        if ((out.from < 0 && t.from != AnimatorTransition::kAnyState) || out.to < 0) continue;
        bool usable = true;
        for (const auto& cond : t.conditions) {
            const int p = c->FindParameter(cond.parameter);
            // One unusable condition drops the whole transition; dropping just the condition would
            // let it fire more easily than written.
            if (p < 0 || c->parameters[p].type != KindFor(cond.mode)) {
                usable = false;
                break;
            }
            out.conditions.push_back(Condition{p, cond.mode, cond.value, cond.threshold});
        }
        if (!usable) continue;
        out.blendTime = t.blendTime;
        out.hasExitTime = t.hasExitTime;
        out.exitTime = t.exitTime;
        // The controller's order is kept, since FindTransition takes the first match.
        transitions_.push_back(std::move(out));
    }

    // states_ has one entry per controller state in the same order, so the controller's index is
    // valid here.
    state_ = c->DefaultStateIndex();
    stateTime_ = 0;
}

// Binds even if the controller is unchanged, so the state and the parameters start over as well.
void Animator::Rebind() {
    Bind(controller.Get());
}

void Animator::SetController(AnimatorController* c) {
    controller = c;
    Bind(c);
}

// Keeps the channels and their rest values, unlike Rebind. Entering with a blend time of 0 also
// ends any fade in progress.
void Animator::ResetToDefaults() {
    AnimatorController* c = bound_.Get();
    if (!c) return;
    for (size_t i = 0; i < params_.size() && i < c->parameters.size(); ++i) {
        params_[i].b = c->parameters[i].defaultBool;
        params_[i].f = c->parameters[i].defaultFloat;
    }
    Enter(c->DefaultStateIndex(), 0);
}

// --- lifecycle -------------------------------------------------------------------------------

void Animator::OnDisabled() {
    wasDisabled_ = true;
}

void Animator::OnEnabled() {
    // The flag keeps the first enabling from resetting anything. A controller swapped while
    // disabled needs no reset here, because the next use binds it from its defaults.
    if (wasDisabled_ && !keepStateOnDisable && IsBoundToCurrent()) ResetToDefaults();
    wasDisabled_ = false;
}

void Animator::OnFrame() {
    if (!EnsureBound()) return;
    // Covers the animator's speed only. With speed 2, a state rate of 0.5 and a 0.1 s frame, the
    // fade advances by 0.2 s and the state's clock by 0.1 s.
    const float dt =
        (unscaledTime ? Time::unscaledFrameSeconds() : Time::frameSeconds()) * std::max(speed, 0.0f);
    stateTime_ += dt * Rate(state_);
    if (blending_) {
        blendElapsed_ += dt;
        if (blendElapsed_ >= blendTime_) blending_ = false;
    }
    // One transition at most per frame, so a chain of states takes several frames. The new state
    // starts at time 0 and its pose is computed in this same frame.
    if (const int t = FindTransition(); t >= 0) {
        const Transition& tr = transitions_[t];
        // Clears just the triggers this transition tests; others stay set for later transitions.
        for (const auto& c : tr.conditions)
            if (c.mode == ConditionMode::Trigger) params_[c.param].b = false;
        Enter(tr.to, tr.blendTime);
    }
    ComputePose();
    ApplyPose();
}

// --- state machine ---------------------------------------------------------------------------

void Animator::Enter(int state, float blendTime) {
    // An index outside the table leaves the current state and any fade untouched.
    if (state < 0 || state >= static_cast<int>(states_.size())) return;
    // Has to run before state_, stateTime_ and the blend fields change, because ComputePose reads
    // them to rebuild the outgoing pose.
    if (blendTime > 0) {
        // The fade starts from what is shown now, so an interrupted fade does not jump.
        ComputePose();
        for (auto& ch : channels_) {
            ch.fromVec = ch.vec;
            ch.fromRot = ch.rot;
            ch.fromActive = ch.active;
        }
        blending_ = true;
        blendTime_ = blendTime;
        blendElapsed_ = 0;
    } else {
        blending_ = false;
    }
    state_ = state;
    stateTime_ = 0;
}

// The parameter scales the state's speed after clamping: speed 2 with a parameter of 3 and limits
// 0 to 1.5 gives 3. Negative results become 0, so a state's clock does not run backwards.
float Animator::Rate(int state) const {
    const StateBinding& s = states_[state];
    float rate = s.speed;
    if (s.speedParam >= 0) rate *= std::clamp(params_[s.speedParam].f, s.speedMin, s.speedMax);
    return std::max(rate, 0.0f);
}

// For a 2 s clip at 5 s, looping gives 1 and playing once holds at 2. The early return keeps fmod
// from dividing by zero.
float Animator::ClipTime() const {
    const StateBinding& s = states_[state_];
    if (s.duration <= 0) return 0;
    if (s.loop) return std::fmod(stateTime_, s.duration);
    return std::min(stateTime_, s.duration);
}

// Not wrapped for loops: 5 s into a 2 s clip is 2.5. A clip without duration counts as finished at
// 1, so an exit time of up to 1 has already passed.
float Animator::normalizedTime() const {
    if (state_ < 0) return 0;
    const float d = states_[state_].duration;
    return d > 0 ? stateTime_ / d : 1.0f;
}

bool Animator::Holds(const Condition& c) const {
    const Param& p = params_[c.param];
    switch (c.mode) {
        case ConditionMode::Equals:
            return p.b == c.value;
        // Greater and Less are strict, so a value equal to the threshold passes neither.
        case ConditionMode::Greater:
            return p.f > c.threshold;
        case ConditionMode::Less:
            return p.f < c.threshold;
        case ConditionMode::Trigger:
            return p.b;
    }
    return false;
}

int Animator::FindTransition() const {
    for (size_t i = 0; i < transitions_.size(); ++i) {
        const Transition& t = transitions_[i];
        // A named source must be the current state. An any-state transition to the current state
        // is skipped, or it would restart that state for as long as its conditions hold.
        if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
        // Measured on the unwrapped time, so an exit time of 1.5 on a looping 2 s clip passes at 3
        // s and stays passed.
        if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
        // With no conditions all_of is true, so such a transition fires as soon as its exit time,
        // if any, allows.
        if (std::all_of(t.conditions.begin(), t.conditions.end(),
                        [&](const Condition& c) { return Holds(c); }))
            return static_cast<int>(i);
    }
    return -1;
}

// --- pose ------------------------------------------------------------------------------------

void Animator::ComputePose() {
    // Needs a valid state_, which callers get through EnsureBound. Each channel starts from its
    // rest value and the track then overrides single axes, so nothing carries over from the
    // previous state.
    const StateBinding& s = states_[state_];
    const float t = ClipTime();
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel& ch = channels_[i];
        const AnimationTrack* track = s.trackOf[i];
        switch (ch.property) {
            case TrackProperty::LocalPosition:
            case TrackProperty::LocalScale:
                ch.vec = ch.restVec;
                if (track) {
                    if (!track->x.empty()) ch.vec.x = track->x.Evaluate(t);
                    if (!track->y.empty()) ch.vec.y = track->y.Evaluate(t);
                    if (!track->z.empty()) ch.vec.z = track->z.Evaluate(t);
                }
                break;
            case TrackProperty::LocalEulerAngles:
                ch.rot = ch.restRot;
                // Without any curve the rest quaternion is used as it is, sparing it the trip
                // through Euler angles.
                if (track && (!track->x.empty() || !track->y.empty() || !track->z.empty())) {
                    Vector3 e = ch.restEuler;
                    if (!track->x.empty()) e.x = track->x.Evaluate(t);
                    if (!track->y.empty()) e.y = track->y.Evaluate(t);
                    if (!track->z.empty()) e.z = track->z.Evaluate(t);
                    ch.rot = math::FromEuler(e);
                }
                break;
            case TrackProperty::Active:
                ch.active = track ? StepOn(track->on, t, ch.restActive) : ch.restActive;
                break;
        }
        if (blending_) {
            // The weight of the new pose: 0.1 s into a 0.5 s fade gives 0.2. Vector and rotation
            // are both mixed whatever the property, as ApplyPose reads the fitting one. The active
            // flag cannot be mixed and switches at half the fade.
            const float w = blendTime_ > 0 ? std::clamp(blendElapsed_ / blendTime_, 0.0f, 1.0f) : 1.0f;
            ch.vec = glm::mix(ch.fromVec, ch.vec, w);
            ch.rot = math::Slerp(ch.fromRot, ch.rot, w);
            if (w < 0.5f) ch.active = ch.fromActive;
        }
    }
}

void Animator::ApplyPose() {
    for (auto& ch : channels_) {
        Transform* t = ch.target.Get();
        if (!t) continue;
        switch (ch.property) {
            case TrackProperty::LocalPosition:
                t->SetLocalPosition(ch.vec);
                break;
            case TrackProperty::LocalEulerAngles:
                t->SetLocalRotation(ch.rot);
                break;
            case TrackProperty::LocalScale:
                t->SetLocalScale(ch.vec);
                break;
            case TrackProperty::Active:
                // SetActive is called on a difference only, so a steady value does not repeat the
                // call every frame.
                if (t->object().activeSelf() != ch.active) t->object().SetActive(ch.active);
                break;
        }
    }
}

// --- parameters ------------------------------------------------------------------------------

Animator::Param* Animator::FindParam(std::string_view name, AnimatorParameterType type) {
    // The first parameter with the name decides, as in the controller's lookup; if its type
    // differs, the result is null and the caller does nothing.
    for (auto& p : params_)
        if (p.name == name) return p.type == type ? &p : nullptr;
    return nullptr;
}

const Animator::Param* Animator::FindParam(std::string_view name, AnimatorParameterType type) const {
    for (const auto& p : params_)
        if (p.name == name) return p.type == type ? &p : nullptr;
    return nullptr;
}

// Reads `controller` rather than bound_, because the getters need it while the binding is absent
// or out of date.
const AnimatorParameter* Animator::FindDefault(std::string_view name, AnimatorParameterType type) const {
    const AnimatorController* c = controller.Get();
    if (!c) return nullptr;
    const int i = c->FindParameter(name);
    return i >= 0 && c->parameters[i].type == type ? &c->parameters[i] : nullptr;
}

void Animator::SetBool(std::string_view name, bool value) {
    // Binding comes first; otherwise a value set before the first frame would find no parameters
    // and be lost.
    EnsureBound();
    if (Param* p = FindParam(name, AnimatorParameterType::Bool)) p->b = value;
}

void Animator::SetFloat(std::string_view name, float value) {
    EnsureBound();
    if (Param* p = FindParam(name, AnimatorParameterType::Float)) p->f = value;
}

// Stays set across frames until a transition that tests it fires, ResetTrigger clears it or the
// parameters are reset. Setting it twice before then counts once.
void Animator::SetTrigger(std::string_view name) {
    EnsureBound();
    if (Param* p = FindParam(name, AnimatorParameterType::Trigger)) p->b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    EnsureBound();
    if (Param* p = FindParam(name, AnimatorParameterType::Trigger)) p->b = false;
}

// The getters do not bind: an animator that has not bound yet reads its controller's defaults.
bool Animator::GetBool(std::string_view name) const {
    if (!IsBoundToCurrent()) {
        const AnimatorParameter* d = FindDefault(name, AnimatorParameterType::Bool);
        return d && d->defaultBool;
    }
    const Param* p = FindParam(name, AnimatorParameterType::Bool);
    return p && p->b;
}

float Animator::GetFloat(std::string_view name) const {
    if (!IsBoundToCurrent()) {
        const AnimatorParameter* d = FindDefault(name, AnimatorParameterType::Float);
        return d ? d->defaultFloat : 0.0f;
    }
    const Param* p = FindParam(name, AnimatorParameterType::Float);
    return p ? p->f : 0.0f;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    // Unlike GetBool, this does not fall back to the controller's defaults.
    if (!IsBoundToCurrent()) return false;
    const Param* p = FindParam(name, AnimatorParameterType::Trigger);
    return p && p->b;
}

// Accepts a parameter of any type and works before binding.
bool Animator::HasParameter(std::string_view name) const {
    const AnimatorController* c = controller.Get();
    return c && c->FindParameter(name) >= 0;
}

// Playing the current state restarts it from time 0. The objects change on the next frame, since
// no pose is applied here.
void Animator::Play(std::string_view stateName, float blendTime) {
    if (!EnsureBound()) return;
    const int s = bound_->FindState(stateName);
    if (s >= 0) Enter(s, blendTime);
}

// The view points into the controller's own string, so it must not be kept beyond that state's
// life. After a controller swap the name is empty until the next binding.
std::string_view Animator::currentStateName() const {
    const AnimatorController* c = bound_.Get();
    if (!c || state_ < 0 || !IsBoundToCurrent()) return {};
    return c->states[state_].name;
}

}  // namespace engine
