#pragma once
// A few threads that work together on one job at a time, the calling thread among them, for work
// that comes in steps of a millisecond or less (the generator's smoothing passes, then its blocks):
// starting threads for every step, or waking sleeping ones, would cost as much as the step. Threads
// are started when a job first asks for them and then wait for the next job without sleeping (they
// pause, then yield to other programs), so a team lives only as long as the work that needs it.
//
// A member that the system puts aside before it joins a job holds nothing up: a job is open until the
// calling thread has done its part, and a member that comes later skips it. So a job must hand out
// its work (an atomic counter of units) rather than give each member a fixed share.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace VimbleMapEditor::Core {

class ThreadTeam {
  public:
    // At most `members` members (at least 1), the calling thread included.
    explicit ThreadTeam(int members);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int capacity() const { return capacity_; }

    // Runs job(member) on up to `members` members at once (member 0 is the calling thread, the
    // others join as they come) and returns when every member that joined is done. Threads that cannot
    // be started leave the team smaller. The job must not throw on a member other than 0 (the program
    // ends if it does); what it throws on member 0 comes out of Run once the others are done.
    void Run(int members, const std::function<void(int)>& job);

    // body(begin, end) for consecutive ranges of at most `grain` of 0 … count − 1, shared among up to
    // `members` members; body must not throw.
    void ForEach(int members, size_t count, size_t grain, const std::function<void(size_t, size_t)>& body);

    // Waits for `ready` without sleeping: pauses first, then yields the processor. The pauses last some
    // tens of microseconds, longer than the waits between the steps of the work: on a busy machine a
    // thread that yields loses its processor to another program for a whole time slice (milliseconds).
    static constexpr int kSpins = 1 << 12;
    template <class Ready>
    static void WaitUntil(Ready&& ready) {
        for (int i = 0; !ready(); ++i) {
            if (i < kSpins) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else {
                std::this_thread::yield();
            }
        }
    }

  private:
    void Grow(int members);
    void Serve(int member);

    int capacity_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* job_ = nullptr;
    int jobMembers_ = 0;
    std::atomic<uint64_t> generation_{0};
    std::atomic<uint64_t> open_{0};  // the generation of the job members may join; 0 when none
    std::atomic<int> inside_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace VimbleMapEditor::Core
