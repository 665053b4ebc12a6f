/*
 * Keeps the component's enabled flag and hands the rest to the scene, which it reaches through its
 * object, so these calls, except IsLive, need an object. Delayed calls are ordinary sequences told
 * apart by a flag.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return object_->scene();
}

bool Component::IsLive() const {
    return enabled_ && !destroying_ && object_ && object_->activeInHierarchy() &&
           !object_->IsBeingDestroyed();
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // The flag is already stored, but the scene is told only when the object is active and the
    // component is not being destroyed.
    if (destroying_ || !object_->activeInHierarchy()) return;
    if (value)
        scene().EnableComponent(*this);
    else
        scene().DisableComponent(*this);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    return scene().StartSequence(*this, std::move(sequence), false);
}

void Component::StopSequence(SequenceHandle handle) {
    scene().StopSequence(*this, handle);
}
void Component::StopAllSequences() {
    scene().StopAllSequences(*this, false);
}

namespace {
// Takes the function by value so that the coroutine's own frame keeps it alive across the wait.
Sequence DelayedCall(std::function<void()> fn, float delay) {
    co_await WaitSeconds{delay};
    fn();
}
}  // namespace

void Component::Invoke(std::function<void()> fn, float delaySeconds) {
    scene().StartSequence(*this, DelayedCall(std::move(fn), delaySeconds), true);
}

void Component::CancelCallsLater() {
    // Delayed calls are the sequences started with isDelayedCall; stop only those.
    scene().StopAllSequences(*this, true);
}

}  // namespace engine
