#pragma once
// The analytics client's queue on disk, in its own folder:
//   queue.jsonl              events as they are logged, one JSON line each, appended and flushed to
//                            the operating system at once (a crash or kill of the process loses none)
//   segment-<n>.jsonl        batches of the queue taken over by the sender, oldest first
//   segment-<n>.done         how many leading lines of that segment the server has acknowledged
// Appending is the only work done on the caller's thread; everything else belongs to the sender.
// One queue per folder at a time.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnalyticsQueue {
  public:
    enum class AppendResult { Queued, Full, Failed };

    struct Entry {
        std::string id;  // empty for a damaged line
        std::string line;
        bool done = false;
    };

    struct Segment {
        std::filesystem::path path;
        std::vector<Entry> entries;  // undelivered lines only; delivered leading lines are left out
        std::size_t skipped = 0;     // leading lines delivered in an earlier run
        std::size_t damaged = 0;     // lines that were not events (a torn write), dropped on load
        std::size_t released = 0;    // entries already counted out of Pending()
    };

    AnalyticsQueue(std::filesystem::path folder, std::size_t capacity);
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::size_t Capacity() const { return capacity_; }
    // Events on disk that the server has not acknowledged yet.
    std::size_t Pending() const { return pending_.load(); }

    // Any thread. Adds one line (without its line break); Full when Capacity() events are pending.
    AppendResult Append(std::string_view line);

    // Sender only. The oldest segment with undelivered lines, loaded, or nothing. When no segment is
    // left the queued lines become a new segment first.
    std::optional<Segment> TakeOldest();
    // Sender only. Records the entries marked done since the last call: counts them out of
    // Pending(), persists the delivered prefix and removes the segment once all of it is delivered.
    // Returns true when the segment is finished.
    bool Settle(Segment& segment);

  private:
    bool RotateLocked();
    std::vector<std::filesystem::path> SegmentsOnDisk() const;
    std::size_t CountPendingOnDisk();

    std::filesystem::path folder_;
    std::size_t capacity_;
    std::atomic<std::size_t> pending_{0};
    std::mutex mutex_;  // guards fd_, needsBreak_ and nextSegment_ against the sender's rotation
    int fd_ = -1;
    bool needsBreak_ = false;
    unsigned long long nextSegment_ = 1;
};

}  // namespace engine
