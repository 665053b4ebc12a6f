#pragma once
// The timed sequences of one scene: starts them on their owner, resumes the due ones when the scene
// asks (once per frame, and at the end of the frame) and ends them with their owner. Scene holds one
// and forwards Component::StartSequence and friends to it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Sequence.h"

namespace engine {

class Component;
class Engine;

class SequenceScheduler {
  public:
    // `engine` gives the time that waits are measured in.
    explicit SequenceScheduler(Engine* engine);
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    // Runs the first step of `seq` at once; the owner must be able to run sequences (the scene checks).
    SequenceHandle Start(Component& owner, Sequence seq, bool isDelayedCall);
    void Stop(Component& owner, SequenceHandle handle);
    void StopAll(Component& owner, bool includeDelayedCalls);
    // Resumes the sequences waiting for a later frame or for time that has now passed.
    void RunDue();
    // Resumes the sequences waiting for the end of the frame.
    void RunEndOfFrame();
    // Drops every sequence without resuming it (the scene is going).
    void Clear();
    size_t RunningCount() const;

  private:
    struct Slot;
    void Step(Slot& slot);
    void Kill(Slot& slot);
    void Compact();

    Engine* engine_;
    std::vector<std::unique_ptr<Slot>> slots_;
    uint64_t lastId_ = 0;
    size_t dead_ = 0;
};

}  // namespace engine
