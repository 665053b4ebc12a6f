#include "engine/analytics/AnalyticsQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "engine/analytics/AnalyticsWire.h"
#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kQueueName = "queue.jsonl";
constexpr std::string_view kSegmentPrefix = "segment-";
constexpr std::string_view kSegmentSuffix = ".jsonl";
constexpr std::string_view kDoneSuffix = ".done";

std::optional<unsigned long long> SegmentNumber(const fs::path& path) {
    std::string name = path.filename().string();
    if (name.size() <= kSegmentPrefix.size() + kSegmentSuffix.size()) return std::nullopt;
    if (!name.starts_with(kSegmentPrefix) || !name.ends_with(kSegmentSuffix)) return std::nullopt;
    std::string_view digits(name.data() + kSegmentPrefix.size(),
                            name.size() - kSegmentPrefix.size() - kSegmentSuffix.size());
    unsigned long long number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

fs::path DonePath(const fs::path& segment) {
    fs::path done = segment;
    done.replace_extension(std::string(kDoneSuffix));
    return done;
}

// Far above what the queue's capacity lets a file grow to; a larger file is read up to here.
constexpr std::size_t kMaxQueueFileBytes = std::size_t{64} << 20;

// The queue's files are read as the engine reads every file it keeps: never blocking on a FIFO or a
// device in a file's place, and never without bound. What cannot be read counts as empty.
std::string ReadAll(const fs::path& path) {
    DurableFile::ReadResult read = DurableFile::Read(path, kMaxQueueFileBytes);
    switch (read.status) {
        case DurableFile::ReadStatus::Read:
        case DurableFile::ReadStatus::Missing:
            break;
        case DurableFile::ReadStatus::TooLarge:
            Log::Warning("Analytics: " + path.string() + " is larger than " +
                         std::to_string(kMaxQueueFileBytes >> 20) + " MiB; only its start is read");
            break;
        case DurableFile::ReadStatus::NotRegular:
        case DurableFile::ReadStatus::Failed:
            Log::Warning("Analytics: " + read.error);
            break;
    }
    return std::move(read.bytes);
}

// Lines are the non-empty pieces between line breaks; a torn last line without its break counts.
template <typename F>
void ForEachLine(std::string_view text, F&& visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) visit(text.substr(start, end - start));
        start = end + 1;
    }
}

std::size_t CountLines(std::string_view text) {
    std::size_t n = 0;
    ForEachLine(text, [&](std::string_view) { ++n; });
    return n;
}

std::size_t ReadDone(const fs::path& segment) {
    std::string text = ReadAll(DonePath(segment));
    std::size_t done = 0;
    std::from_chars(text.data(), text.data() + text.size(), done);
    return done;
}

bool WriteAllFd(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SyncPath(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AnalyticsQueue::AnalyticsQueue(fs::path folder, std::size_t capacity)
    : folder_(std::move(folder)), capacity_(std::max<std::size_t>(capacity, 1)) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec && !Application::InToldDataFolder(folder_))
        Log::Warning("Analytics: cannot make the queue folder " + folder_.string() + ": " + ec.message());
    pending_ = CountPendingOnDisk();
}

AnalyticsQueue::~AnalyticsQueue() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<fs::path> AnalyticsQueue::SegmentsOnDisk() const {
    std::vector<std::pair<unsigned long long, fs::path>> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (auto number = SegmentNumber(entry.path())) found.emplace_back(*number, entry.path());
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

std::size_t AnalyticsQueue::CountPendingOnDisk() {
    std::size_t pending = 0;
    std::error_code ec;
    // A cursor whose segment is gone was left by a crash between the two removals.
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const fs::path& path = entry.path();
        if (path.extension() == kDoneSuffix) {
            fs::path segment = path;
            segment.replace_extension(std::string(kSegmentSuffix));
            if (!fs::exists(segment)) fs::remove(path, ec);
        }
    }
    for (const auto& segment : SegmentsOnDisk()) {
        nextSegment_ = std::max(nextSegment_, *SegmentNumber(segment) + 1);
        std::size_t lines = CountLines(ReadAll(segment));
        pending += lines - std::min(lines, ReadDone(segment));
    }
    std::string queued = ReadAll(folder_ / kQueueName);
    pending += CountLines(queued);
    needsBreak_ = !queued.empty() && queued.back() != '\n';
    return pending;
}

AnalyticsQueue::AppendResult AnalyticsQueue::Append(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (pending_.load() >= capacity_) return AppendResult::Full;
    if (fd_ < 0) {
        // Non-blocking, so that a FIFO in the queue's place fails here instead of waiting for a reader.
        fd_ = ::open((folder_ / kQueueName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK,
                     0600);
        if (fd_ < 0) return AppendResult::Failed;
        struct stat kind {};
        if (::fstat(fd_, &kind) != 0 || !S_ISREG(kind.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            return AppendResult::Failed;
        }
    }
    // One write per event, so a concurrent crash tears at most this line.
    std::string record;
    record.reserve(line.size() + 2);
    if (needsBreak_) record += '\n';
    record += line;
    record += '\n';
    struct stat before {};
    bool known = ::fstat(fd_, &before) == 0;
    if (!WriteAllFd(fd_, record)) {
        // A full disk can take part of the line: cut it off again, or mark it for a break.
        needsBreak_ = !known || ::ftruncate(fd_, before.st_size) != 0;
        return AppendResult::Failed;
    }
    needsBreak_ = false;
    ++pending_;
    return AppendResult::Queued;
}

bool AnalyticsQueue::RotateLocked() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    fs::path queue = folder_ / kQueueName;
    std::error_code ec;
    auto size = fs::file_size(queue, ec);
    if (ec || size == 0) return false;
    char name[64];
    std::snprintf(name, sizeof name, "segment-%010llu.jsonl", nextSegment_);
    fs::path segment = folder_ / name;
    fs::rename(queue, segment, ec);
    if (ec) {
        Log::Warning("Analytics: cannot move the queue to " + segment.string() + ": " + ec.message());
        return false;
    }
    ++nextSegment_;
    needsBreak_ = false;
    return true;
}

std::optional<AnalyticsQueue::Segment> AnalyticsQueue::TakeOldest() {
    auto segments = SegmentsOnDisk();
    if (segments.empty()) {
        {
            std::lock_guard lock(mutex_);
            if (!RotateLocked()) {
                // Nothing is on disk, and appends wait for this lock: the count must be zero. This
                // mends a count that went wrong because files were removed behind the queue's back.
                pending_ = 0;
                return std::nullopt;
            }
        }
        segments = SegmentsOnDisk();
        if (segments.empty()) return std::nullopt;
        // The segment now holds the only copy of these events: make it durable before sending.
        SyncPath(segments.front());
        SyncPath(folder_);
    }
    Segment segment;
    segment.path = segments.front();
    std::string text = ReadAll(segment.path);
    std::size_t skip = ReadDone(segment.path);
    std::size_t index = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (index++ < skip) {
            ++segment.skipped;
            return;
        }
        Entry entry;
        entry.line = std::string(line);
        if (auto id = AnalyticsWire::EventId(line))
            entry.id = std::move(*id);
        else {
            entry.done = true;
            ++segment.damaged;
        }
        segment.entries.push_back(std::move(entry));
    });
    return segment;
}

bool AnalyticsQueue::Settle(Segment& segment) {
    std::size_t done = 0;
    std::size_t prefix = 0;
    bool inPrefix = true;
    for (const auto& entry : segment.entries) {
        if (entry.done) {
            ++done;
            if (inPrefix) ++prefix;
        } else {
            inPrefix = false;
        }
    }
    if (done > segment.released) {
        pending_ -= std::min(pending_.load(), done - segment.released);
        segment.released = done;
    }
    std::error_code ec;
    if (done == segment.entries.size()) {
        fs::remove(segment.path, ec);
        fs::remove(DonePath(segment.path), ec);
        return true;
    }
    // Acknowledged lines after an unacknowledged one are not recorded: a later run sends them again
    // and the server drops the copies by id.
    if (prefix > 0) {
        // Replaced whole: a torn cursor could claim lines that were never delivered.
        std::string error;
        if (!DurableFile::Write(DonePath(segment.path), std::to_string(segment.skipped + prefix), 0600,
                                &error))
            Log::Warning("Analytics: cannot record the delivered events (" + error +
                         "); a later run sends them again");
    }
    return false;
}

}  // namespace engine
