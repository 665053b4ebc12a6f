#pragma once
// Timed sequences: C++20 coroutines started on a component.
//
//   engine::Sequence Chop(int n) {
//       for (int i = 0; i < n; ++i) { Hit(); co_await engine::WaitSeconds{0.4f}; }
//       Break();
//   }
//   StartSequence(Chop(2));   // the first step (up to the first co_await) runs inside this call
//
// A sequence belongs to the component that started it: it ends when that component is destroyed or
// its object switched off, or when it is stopped through its handle or with StopAllSequences().
// The scene resumes sequences once per frame, after the frame updates (end-of-frame waits after the
// GUI). A sequence must not be started from another thread, and its coroutine function must take its
// arguments by value (references would dangle by the time it resumes).

#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/Coroutine.h"

namespace engine {

enum class WaitKind : uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, EndOfFrame };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    float seconds = 0;
};

class Sequence {
  public:
    struct promise_type {
        WaitRequest wait;
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }
    bool Valid() const { return static_cast<bool>(handle_); }

  private:
    Handle handle_;
};

namespace detail {
template <WaitKind K>
struct WaitAwaiter {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait = {K, seconds}; }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume on the next frame.
struct WaitNextFrame {
    auto operator co_await() const noexcept { return detail::WaitAwaiter<WaitKind::NextFrame>{0}; }
};
// Resume once this many seconds of scaled game time have passed (frozen while the time scale is 0).
struct WaitSeconds {
    float seconds;
    auto operator co_await() const noexcept { return detail::WaitAwaiter<WaitKind::ScaledSeconds>{seconds}; }
};
// Resume once this many seconds of real (unscaled) time have passed.
struct WaitRealSeconds {
    float seconds;
    auto operator co_await() const noexcept { return detail::WaitAwaiter<WaitKind::RealSeconds>{seconds}; }
};
// Resume at the end of the current frame, after drawing and the GUI.
struct WaitEndOfFrame {
    auto operator co_await() const noexcept { return detail::WaitAwaiter<WaitKind::EndOfFrame>{0}; }
};

// Identifies one running sequence; stays harmless to use after the sequence ended.
struct SequenceHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

}  // namespace engine
