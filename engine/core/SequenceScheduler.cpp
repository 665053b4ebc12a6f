/*
 * Runs coroutines in slots. Start takes over the coroutine frame and runs its first step; Step
 * resumes it and turns the wait it asked for into a due time; the two Run passes call Step on
 * slots whose wait is over. Kill marks a slot dead but leaves it in the list, so a sequence may
 * stop itself or others while a pass walks the list, and Compact removes dead slots after the
 * pass. Slots are allocated one by one, so a Slot reference survives the list growing when a step
 * starts another sequence.
 */
#include "engine/core/SequenceScheduler.h"

#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

struct SequenceScheduler::Slot {
    uint64_t id = 0;
    Component* owner = nullptr;
    Sequence::Handle handle;
    bool delayedCall = false;
    bool running = false;
    bool dead = false;
    WaitKind kind = WaitKind::None;
    double due = 0;
    uint64_t frame = 0;
};

SequenceScheduler::SequenceScheduler(Engine* engine) : engine_(engine) {}

SequenceScheduler::~SequenceScheduler() {
    Clear();
}

SequenceHandle SequenceScheduler::Start(Component& owner, Sequence seq, bool isDelayedCall) {
    auto slot = std::make_unique<Slot>();
    // Ids start at 1, since 0 means "no sequence" in a SequenceHandle.
    slot->id = ++lastId_;
    slot->owner = &owner;
    slot->handle = seq.Release();
    slot->delayedCall = isDelayedCall;
    // Counted and listed before the first step, because that step may already finish the sequence
    // and Kill then takes the count down again.
    ++owner.sequenceCount_;
    Slot& ref = *slot;
    slots_.push_back(std::move(slot));
    const SequenceHandle handle{ref.id};
    Step(ref);
    return handle;
}

void SequenceScheduler::Step(Slot& slot) {
    slot.running = true;
    slot.kind = WaitKind::None;
    slot.handle.promise().wait = {};
    slot.handle.resume();
    slot.running = false;
    // Kill cannot destroy a frame that is executing, so it leaves that to this branch; the counts
    // were already adjusted there.
    if (slot.dead) {
        // stopped from inside its own step
        slot.handle.destroy();
        slot.handle = {};
        return;
    }
    auto& promise = slot.handle.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            Log::Error(std::string("A timed sequence on '") + slot.owner->object().name() +
                       "' ended with an exception: " + e.what());
        } catch (...) {
            Log::Error("A timed sequence ended with an unknown exception");
        }
        Kill(slot);
        return;
    }
    if (slot.handle.done()) {
        Kill(slot);
        return;
    }
    const TimeState& t = engine_->time();
    slot.kind = promise.wait.kind;
    slot.frame = t.frameCount;
    // A wait of 0.4 asked for at time 2.0 is due at 2.4 on its own clock; frame waits need no due
    // time.
    switch (slot.kind) {
        case WaitKind::ScaledSeconds:
            slot.due = t.time + promise.wait.seconds;
            break;
        case WaitKind::RealSeconds:
            slot.due = t.realSeconds + promise.wait.seconds;
            break;
        default:
            slot.due = 0;
            break;
    }
}

void SequenceScheduler::Kill(Slot& slot) {
    if (slot.dead) return;
    slot.dead = true;
    ++dead_;
    --slot.owner->sequenceCount_;
    if (!slot.running && slot.handle) {
        slot.handle.destroy();
        slot.handle = {};
    }
}

void SequenceScheduler::Stop(Component& owner, SequenceHandle handle) {
    if (!handle) return;
    for (auto& slot : slots_)
        if (slot->id == handle.id && slot->owner == &owner && !slot->dead) {
            Kill(*slot);
            return;
        }
}

void SequenceScheduler::StopAll(Component& owner, bool includeDelayedCalls) {
    if (owner.sequenceCount_ == 0) return;
    for (auto& slot : slots_)
        if (slot->owner == &owner && !slot->dead && (includeDelayedCalls || !slot->delayedCall)) Kill(*slot);
}

void SequenceScheduler::Clear() {
    // Bypasses Kill, so no owner is read and no owner's count changes.
    for (auto& slot : slots_)
        if (!slot->dead && slot->handle) slot->handle.destroy();
    slots_.clear();
    dead_ = 0;
}

size_t SequenceScheduler::RunningCount() const {
    return slots_.size() - dead_;
}

void SequenceScheduler::Compact() {
    if (dead_ == 0) return;
    std::erase_if(slots_, [](const std::unique_ptr<Slot>& s) { return s->dead && !s->running; });
    dead_ = 0;
    // Dead slots that are still running were kept, so they must stay in the count that
    // RunningCount subtracts.
    for (auto& s : slots_)
        if (s->dead) ++dead_;
}

namespace {
constexpr double kTimeEpsilon = 1e-5;  // float frame times summed in double must not cost a frame
}

void SequenceScheduler::RunDue() {
    const TimeState& t = engine_->time();
    // Fixed before the loop: a sequence started by one of these steps has already had its first
    // step and waits for a later pass.
    const size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
        Slot* s = slots_[i].get();
        if (s->dead || s->running) continue;
        bool due = false;
        switch (s->kind) {
            case WaitKind::NextFrame:
                due = t.frameCount > s->frame;
                break;
            case WaitKind::ScaledSeconds:
                // With a due time of 2.4, a clock at 2.399995 already counts. The frame test makes
                // even a zero wait last until the next frame.
                due = t.time + kTimeEpsilon >= s->due && t.frameCount > s->frame;
                break;
            case WaitKind::RealSeconds:
                due = t.realSeconds + kTimeEpsilon >= s->due && t.frameCount > s->frame;
                break;
            default:
                break;
        }
        if (due) Step(*s);
    }
    Compact();
}

void SequenceScheduler::RunEndOfFrame() {
    const size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
        Slot* s = slots_[i].get();
        // No frame test is needed: each slot is visited once per pass, so a sequence that asks for
        // the end of frame again resumes in the next call.
        if (s->dead || s->running || s->kind != WaitKind::EndOfFrame) continue;
        Step(*s);
    }
    Compact();
}

}  // namespace engine
