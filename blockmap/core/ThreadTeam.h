#pragma once
// A few threads that work together on one job at a time, the calling thread among them, for work
// that comes in steps of a millisecond or less (the generator's smoothing passes, then its blocks).
// Starting threads for every step would cost as much as the step, and a busy machine schedules a new
// thread late, so the threads belong to the process: started when a team first needs them, they wait
// between jobs (pausing, then yielding for a couple of milliseconds, then asleep) and serve whichever
// team runs next. A team that finds them serving another team at the same time starts threads of its
// own for its lifetime.
//
// A member that the system puts aside before it joins a job holds nothing up: a job is open until the
// calling thread has done its part, and a member that comes later skips it. So a job must hand out
// its work (an atomic counter of units) rather than give each member a fixed share.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace VimbleMapEditor::Core {

class ThreadTeam {
  public:
    // At most `members` members (at least 1), the calling thread included.
    explicit ThreadTeam(int members);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int capacity() const { return capacity_; }
    // Makes sure the threads for `members` members are there, for work that comes a little later.
    void Start(int members);

    // Runs job(member) on up to `members` members at once (member 0 is the calling thread, the
    // others join as they come) and returns when every member that joined is done. Threads that cannot
    // be started leave the team smaller. What the job throws comes out of Run once every member is
    // done: member 0's first, else the first another member threw.
    void Run(int members, const std::function<void(int)>& job);

    // body(begin, end) for consecutive ranges of at most `grain` of 0 … count − 1, shared among up to
    // `members` members. After a throw the other members take no further ranges.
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
    struct Workers;
    // The process's workers, and whether a team has them.
    static Workers& Shared(std::atomic<bool>*& taken);

    int capacity_;
    std::atomic<bool>* sharedTaken_ = nullptr;  // set while the process's workers serve this team
    std::unique_ptr<Workers> own_;
    Workers* workers_ = nullptr;
};

}  // namespace VimbleMapEditor::Core
