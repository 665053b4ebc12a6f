#pragma once
// Writes batches for many request threads through a few database connections. A request hands its
// batch over and waits; each writer takes every batch that is waiting (up to a bound) and stores them
// in one transaction, so under load many batches share one commit, and one disk flush, while each
// request is still answered only after its own events are durable.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/collector/EventStore.h"

namespace collector {

class GroupCommitter {
  public:
    struct Totals {
        std::uint64_t commits = 0;
        std::uint64_t batches = 0;
        std::uint64_t events = 0;
        std::uint64_t fresh = 0;  // events not stored before
        std::uint64_t failures = 0;
    };

    // One writer thread per store; `maxGroupEvents` bounds a transaction (a batch is never split).
    GroupCommitter(std::vector<std::unique_ptr<EventStore>> writers, std::size_t maxGroupEvents = 5000);
    // Stores every batch handed over before it returns.
    ~GroupCommitter();
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;

    // Returns once the batch is durable; throws StoreError when its transaction failed.
    void Commit(const Wire::Batch& batch, std::int64_t receivedAtMs);
    Totals Counts() const;

  private:
    struct Pending {
        IncomingBatch incoming;
        bool done = false;
        std::exception_ptr error;
    };
    void Run(EventStore& store);

    std::vector<std::unique_ptr<EventStore>> stores_;
    std::size_t maxGroupEvents_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<Pending*> waiting_;
    bool stop_ = false;
    Totals totals_;
    std::vector<std::thread> threads_;
};

}  // namespace collector
