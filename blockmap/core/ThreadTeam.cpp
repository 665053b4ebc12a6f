#include "blockmap/core/ThreadTeam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

namespace VimbleMapEditor::Core {

// Threads and the job they serve.
struct ThreadTeam::Workers {
    // How long a thread waits awake for the next job: the generator's stages and runs follow each
    // other within that, and waking a sleeping thread took up to a millisecond on the virtual
    // machines we measured.
    static constexpr auto kAwake = std::chrono::milliseconds(2);

    std::vector<std::thread> threads;
    const std::function<void(int)>* job = nullptr;
    int jobMembers = 0;
    std::atomic<uint64_t> generation{0};
    std::atomic<uint64_t> open{0};  // the generation of the job members may join; 0 when none
    std::atomic<int> inside{0};
    std::atomic<bool> stopping{false};
    std::atomic<bool> failed{false};  // a member other than 0 threw during the job
    std::exception_ptr failure;       // what it threw, written by that member only
    std::mutex sleepMutex;
    std::condition_variable wake;
    std::atomic<int> sleeping{0};

    ~Workers() {
        stopping.store(true, std::memory_order_seq_cst);
        generation.fetch_add(1, std::memory_order_seq_cst);
        {
            std::lock_guard<std::mutex> lock(sleepMutex);
            wake.notify_all();
        }
        for (std::thread& t : threads)
            t.join();
    }

    // Threads for `members` members in all; false when no more could be started.
    bool Grow(int members) {
        try {
            while (static_cast<int>(threads.size()) + 1 < members) {
                const int member = static_cast<int>(threads.size()) + 1;
                threads.emplace_back([this, member] { Serve(member); });
            }
        } catch (const std::system_error&) {
            // No more threads to be had (or none at all on this platform).
            return false;
        }
        return true;
    }

    void Serve(int member) {
        uint64_t seen = 0;
        for (;;) {
            uint64_t now = 0;
            const auto arrived = [&] { return (now = generation.load(std::memory_order_seq_cst)) != seen; };
            const auto since = std::chrono::steady_clock::now();
            for (int i = 0; !arrived(); ++i) {
                if (i < kSpins) {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                    continue;
                }
                if (std::chrono::steady_clock::now() - since < kAwake) {
                    std::this_thread::yield();
                    continue;
                }
                std::unique_lock<std::mutex> lock(sleepMutex);
                sleeping.fetch_add(1, std::memory_order_seq_cst);
                wake.wait(lock, arrived);
                sleeping.fetch_sub(1, std::memory_order_relaxed);
                break;
            }
            seen = now;
            if (stopping.load(std::memory_order_acquire)) return;
            // Joins only the job it woke for, while that job is open: the calling thread waits for
            // everyone counted inside. A member that comes too late skips the job and waits for the next.
            inside.fetch_add(1, std::memory_order_seq_cst);
            if (open.load(std::memory_order_seq_cst) == seen && member < jobMembers) {
                try {
                    (*job)(member);
                } catch (...) {
                    if (!failed.exchange(true, std::memory_order_acq_rel)) failure = std::current_exception();
                }
            }
            inside.fetch_sub(1, std::memory_order_release);
        }
    }

    void Run(int members, const std::function<void(int)>& work) {
        job = &work;
        jobMembers = members;
        failed.store(false, std::memory_order_relaxed);
        failure = nullptr;
        const uint64_t next = generation.load(std::memory_order_relaxed) + 1;
        open.store(next, std::memory_order_seq_cst);
        generation.store(next, std::memory_order_seq_cst);
        if (sleeping.load(std::memory_order_seq_cst) > 0) {
            std::lock_guard<std::mutex> lock(sleepMutex);
            wake.notify_all();
        }
        std::exception_ptr own;
        try {
            work(0);
        } catch (...) {
            own = std::current_exception();
        }
        open.store(0, std::memory_order_seq_cst);
        WaitUntil([&] { return inside.load(std::memory_order_acquire) == 0; });
        job = nullptr;
        if (own) std::rethrow_exception(own);
        if (failed.load(std::memory_order_acquire)) std::rethrow_exception(failure);
    }
};

ThreadTeam::Workers& ThreadTeam::Shared(std::atomic<bool>*& taken) {
    // Made on first use and ended with the process (their threads are joined then).
    static std::atomic<bool> inUse{false};
    static Workers workers;
    taken = &inUse;
    return workers;
}

ThreadTeam::ThreadTeam(int members) : capacity_(std::max(1, members)) {
    if (capacity_ == 1) return;
    std::atomic<bool>* taken = nullptr;
    Workers& shared = Shared(taken);
    bool expected = false;
    if (taken->compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        sharedTaken_ = taken;
        workers_ = &shared;
    } else {
        // Another team has them (on another thread, or an outer team on this one).
        own_ = std::make_unique<Workers>();
        workers_ = own_.get();
    }
}

ThreadTeam::~ThreadTeam() {
    if (sharedTaken_) sharedTaken_->store(false, std::memory_order_release);
}

void ThreadTeam::Start(int members) {
    members = std::clamp(members, 1, capacity_);
    if (members > 1 && !workers_->Grow(members)) capacity_ = static_cast<int>(workers_->threads.size()) + 1;
}

void ThreadTeam::Run(int members, const std::function<void(int)>& job) {
    members = std::clamp(members, 1, capacity_);
    if (members > 1) Start(members);
    members = std::min(members, capacity_);
    if (members == 1) {
        job(0);
        return;
    }
    workers_->Run(members, job);
}

void ThreadTeam::ForEach(int members, size_t count, size_t grain,
                         const std::function<void(size_t, size_t)>& body) {
    if (count == 0) return;
    grain = std::max<size_t>(1, grain);
    members = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(std::max(1, members)), (count + grain - 1) / grain));
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    Run(members, [&](int) {
        for (size_t begin = next.fetch_add(grain, std::memory_order_relaxed);
             begin < count && !stop.load(std::memory_order_relaxed);
             begin = next.fetch_add(grain, std::memory_order_relaxed)) {
            try {
                body(begin, std::min(count, begin + grain));
            } catch (...) {
                stop.store(true, std::memory_order_relaxed);
                throw;
            }
        }
    });
}

}  // namespace VimbleMapEditor::Core
