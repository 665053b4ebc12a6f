/*
 * Request threads queue a pointer to their own Pending and sleep; writer threads take a run from
 * the front of the queue, store it with the lock released and give the whole group one result.
 * mutex_ guards the queue, the stop flag, the totals and the Pending results.
 */
#include "apps/collector/GroupCommitter.h"

namespace collector {

GroupCommitter::GroupCommitter(std::vector<std::unique_ptr<EventStore>> writers, std::size_t maxGroupEvents)
    : stores_(std::move(writers)), maxGroupEvents_(maxGroupEvents) {
    for (auto& store : stores_)
        threads_.emplace_back([this, s = store.get()] { Run(*s); });
}

GroupCommitter::~GroupCommitter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void GroupCommitter::Commit(const Wire::Batch& batch, std::int64_t receivedAtMs) {
    Pending pending{{&batch, receivedAtMs}};
    std::unique_lock lock(mutex_);
    if (stop_) throw StoreError("the collector is stopping");
    waiting_.push_back(&pending);
    work_.notify_one();
    // This wait must not end early: the queue and the writer hold a pointer to pending, which
    // lives on this stack.
    finished_.wait(lock, [&] { return pending.done; });
    if (pending.error) std::rethrow_exception(pending.error);
}

GroupCommitter::Totals GroupCommitter::Counts() const {
    std::lock_guard lock(mutex_);
    return totals_;
}

void GroupCommitter::Run(EventStore& store) {
    std::vector<Pending*> group;
    std::vector<IncomingBatch> batches;
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        // A stopping writer leaves only when the queue is empty, so batches already queued are
        // still stored.
        if (waiting_.empty()) return;
        group.clear();
        batches.clear();
        std::size_t events = 0;
        // With a bound of 5000 and batches of 3000, 1500 and 1000 waiting, the first two go
        // together. A batch of 8000 goes alone: without the group.empty() test it would never be
        // taken.
        while (
            !waiting_.empty() &&
            (group.empty() || events + waiting_.front()->incoming.batch->events.size() <= maxGroupEvents_)) {
            group.push_back(waiting_.front());
            batches.push_back(waiting_.front()->incoming);
            events += waiting_.front()->incoming.batch->events.size();
            waiting_.pop_front();
        }
        // More waiting than this group takes: another writer can start on it now.
        if (!waiting_.empty()) work_.notify_one();
        lock.unlock();
        std::exception_ptr error;
        std::size_t fresh = 0;
        try {
            fresh = store.Write(batches);
            // A health check's empty transaction also looks at the table the batches go to.
            if (events == 0) store.Ping();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        ++totals_.commits;
        totals_.batches += group.size();
        totals_.events += events;
        totals_.fresh += fresh;
        if (error) ++totals_.failures;
        for (Pending* pending : group) {
            pending->error = error;
            pending->done = true;
        }
        // All requests share this condition, so notify_one() could wake one whose batch is not
        // done.
        finished_.notify_all();
    }
}

}  // namespace collector
