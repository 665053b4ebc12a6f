#include "blockmap/core/ThreadTeam.h"

#include <algorithm>
#include <system_error>

namespace VimbleMapEditor::Core {

ThreadTeam::ThreadTeam(int members) : capacity_(std::max(1, members)) {}

ThreadTeam::~ThreadTeam() {
    stopping_.store(true, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    for (std::thread& t : threads_)
        t.join();
}

void ThreadTeam::Grow(int members) {
    const int wanted = std::min(members, capacity_) - 1;
    try {
        while (static_cast<int>(threads_.size()) < wanted) {
            const int member = static_cast<int>(threads_.size()) + 1;
            threads_.emplace_back([this, member] { Serve(member); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had (or none at all on this platform): the team stays as it is.
        capacity_ = static_cast<int>(threads_.size()) + 1;
    }
}

void ThreadTeam::Serve(int member) {
    uint64_t seen = 0;
    for (;;) {
        uint64_t now = 0;
        WaitUntil([&] { return (now = generation_.load(std::memory_order_acquire)) != seen; });
        seen = now;
        if (stopping_.load(std::memory_order_acquire)) return;
        // Joins only the job it woke for, while that job is open: the calling thread waits for everyone
        // counted inside. A member that comes too late skips the job and waits for the next.
        inside_.fetch_add(1, std::memory_order_seq_cst);
        if (open_.load(std::memory_order_seq_cst) == seen && member < jobMembers_) (*job_)(member);
        inside_.fetch_sub(1, std::memory_order_release);
    }
}

void ThreadTeam::Run(int members, const std::function<void(int)>& job) {
    members = std::clamp(members, 1, capacity_);
    if (members > 1) Grow(members);
    members = std::min(members, static_cast<int>(threads_.size()) + 1);
    if (members == 1) {
        job(0);
        return;
    }
    job_ = &job;
    jobMembers_ = members;
    const uint64_t generation = generation_.load(std::memory_order_relaxed) + 1;
    open_.store(generation, std::memory_order_seq_cst);
    generation_.store(generation, std::memory_order_release);
    std::exception_ptr failure;
    try {
        job(0);
    } catch (...) {
        failure = std::current_exception();
    }
    open_.store(0, std::memory_order_seq_cst);
    WaitUntil([&] { return inside_.load(std::memory_order_acquire) == 0; });
    job_ = nullptr;
    if (failure) std::rethrow_exception(failure);
}

void ThreadTeam::ForEach(int members, size_t count, size_t grain,
                         const std::function<void(size_t, size_t)>& body) {
    if (count == 0) return;
    grain = std::max<size_t>(1, grain);
    members = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(std::max(1, members)), (count + grain - 1) / grain));
    std::atomic<size_t> next{0};
    Run(members, [&](int) {
        for (size_t begin = next.fetch_add(grain, std::memory_order_relaxed); begin < count;
             begin = next.fetch_add(grain, std::memory_order_relaxed))
            body(begin, std::min(count, begin + grain));
    });
}

}  // namespace VimbleMapEditor::Core
