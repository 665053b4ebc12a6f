/*
 * Stores analytics events in an on-disk queue and posts them to a server in batches, retrying
 * after a growing or reset delay until they are acknowledged. Logging appends to the queue at
 * once; sending is done either by a thread in Run or step by step by Pump, and both share
 * NextBatch, Conclude and ScheduleLocked. mutex_ guards the shared state, and methods ending in
 * Locked expect it to be held. It is released around building, sending and concluding a batch, so
 * logging need not wait for the network. The queue opens on first use, so events can be logged
 * before Initialize, and Shutdown closes it again.
 */
#include "engine/analytics/AnalyticsClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "engine/analytics/AnalyticsTransport.h"
#include "engine/analytics/RandomId.h"
#include "engine/analytics/RetryBackoff.h"
#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kDeviceIdName = "device-id";

// Wall-clock time, for the timestamps sent to the server; retry times use the steady Clock
// instead, so that setting the system time does not shift them.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Far more than an id and its line break.
constexpr std::size_t kMaxDeviceIdFile = 4096;

// Written once and replaced whole, so a torn write can never leave half an id behind.
std::string LoadOrMakeDeviceId(const fs::path& folder) {
    const fs::path path = folder / kDeviceIdName;
    const DurableFile::ReadResult file = DurableFile::Read(path, kMaxDeviceIdFile);
    // Without a line break find gives npos and substr keeps the whole content, so an id without
    // its newline is still accepted.
    const std::string stored = file.bytes.substr(0, file.bytes.find('\n'));
    if (RandomId::IsHex128(stored)) return stored;
    // A missing file is the normal first run and stays silent; a file that exists but holds no
    // valid id is worth a warning, because the device gets a new identity.
    if (file.status != DurableFile::ReadStatus::Missing)
        Log::Warning("Analytics: the device id in " + path.string() + " is damaged or unreadable (" +
                     (file.ok() ? "not an id" : file.error) + "); making a new one");
    std::string id = RandomId::Hex128();
    std::string error;
    if (!DurableFile::Write(path, id + "\n", 0600, &error) && !Application::InToldDataFolder(path))
        Log::Warning("Analytics: cannot store the device id (" + error + "); it lasts for this run only");
    return id;
}

// The address as a log line may show it: configuration text, so no line breaks of its own.
std::string Printable(std::string_view text) {
    std::string out(text);
    // The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from counting as negative
    // and being replaced where char is signed.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// The address as diagnostics show it: not at all when it carries user information.
std::string ShownUrl(const std::string& url) {
    if (url.empty()) return "(none)";
    if (AnalyticsTransport::HasUserInfo(url)) return "(an address with user information, not used)";
    return Printable(url);
}

// The credentials case comes first and leaves the address out of its text; the other cases quote
// it through Printable.
std::string UnusableUrlMessage(const std::string& url, AnalyticsTransport::UrlCheck check) {
    if (check == AnalyticsTransport::UrlCheck::Credentials)
        return "Analytics: the server address holds user information (a name or password before an '@'), "
               "so it is not used and not shown; events stay queued until another is configured";
    if (check == AnalyticsTransport::UrlCheck::Placeholder)
        return url.empty() ? "Analytics: no server address is configured; events stay queued until one is"
                           : "Analytics: no server address is configured (\"" + Printable(url) +
                                 "\" is the placeholder, never contacted); events stay queued until one is";
    return "Analytics: the server address \"" + Printable(url) +
           "\" is not used (it must be https, or plain http to loopback); events stay queued until "
           "another is configured";
}

}  // namespace

// What Run keeps on its own stack has to live between calls when Pump does the sending. `inFlight`
// holds the batch from Start until Poll has an answer; its entries are indexes into segment_, so
// segment_ must not change meanwhile.
struct AnalyticsClient::FrameSender {
    FrameSender(const Options& o)
        : transport(o.connectTimeout, o.requestTimeout), backoff(o.retryInitialDelay, o.retryMaxDelay) {}
    AnalyticsTransport transport;
    RetryBackoff backoff;
    std::optional<Batch> inFlight;
};

AnalyticsClient::AnalyticsClient() : AnalyticsClient(Options{}) {}

AnalyticsClient::AnalyticsClient(Options options) : options_(std::move(options)) {}

// The zero timeout means no waiting for delivery, though Shutdown still joins the thread. After an
// explicit Shutdown with nothing logged since, this does nothing.
AnalyticsClient::~AnalyticsClient() {
    Shutdown(std::chrono::milliseconds(0));
}

AnalyticsClient& AnalyticsClient::DefaultInstance() {
    // Never destroyed, and stopped at exit before other statics go: a sender still running then would
    // meet destroyed objects. Stopping records the session end; what is not delivered stays queued.
    static AnalyticsClient* instance = [] {
        auto* client = new AnalyticsClient();
        std::atexit([] { DefaultInstance().StopAtExit(); });
        return client;
    }();
    return *instance;
}

void AnalyticsClient::StopAtExit() {
    {
        // The log may already be gone.
        std::lock_guard lock(mutex_);
        logging_ = false;
    }
    // Called outside the block above because Shutdown takes mutex_ itself, and a std::mutex cannot
    // be locked twice by one thread.
    Shutdown(std::chrono::milliseconds(0));
}

std::string AnalyticsClient::MaskKey(std::string_view key) {
    // Four visible characters of a short key would give away too much of it, so below 12 nothing
    // is shown. "0123456789abcdef" becomes "****cdef".
    if (key.size() < 12) return "****";
    return "****" + std::string(key.substr(key.size() - 4));
}

bool AnalyticsClient::IsValidApiKey(std::string_view key) {
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

void AnalyticsClient::SetServerUrl(std::string url) {
    {
        std::lock_guard lock(mutex_);
        // A changed address earns a fresh warning if it is unusable too; setting the same one
        // again does not repeat the message.
        if (url != url_) warnedUrl_ = false;
        url_ = std::move(url);
        if (initialized_) SayIfNoAddressLocked();
    }
    wake_.notify_all();  // a sender waiting for an address takes the new one up
}

std::string AnalyticsClient::ServerUrl() const {
    std::lock_guard lock(mutex_);
    return url_;
}

void AnalyticsClient::SetLogging(bool on) {
    std::lock_guard lock(mutex_);
    logging_ = on;
}

void AnalyticsClient::SetSessionTracking(bool on) {
    std::lock_guard lock(mutex_);
    // Read only when Initialize writes the session begin and Shutdown the session end, so a change
    // in between affects just the end event.
    tracking_ = on;
}

bool AnalyticsClient::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

// Needs mutex_ held. Opens the queue once, and again after a Shutdown, which then starts a new
// session id and counts events from 1.
void AnalyticsClient::OpenLocked() {
    if (queue_) return;
    fs::path folder = options_.dataFolder.empty() ? fs::path(Application::DataFolder()) : options_.dataFolder;
    folder /= kFolderName;
    queue_ = std::make_unique<AnalyticsQueue>(folder, options_.maxQueuedEvents);
    deviceId_ = LoadOrMakeDeviceId(folder);
    sessionId_ = RandomId::Hex128();
    sequence_ = 0;
}

std::string AnalyticsClient::DeviceId() {
    std::lock_guard lock(mutex_);
    OpenLocked();
    return deviceId_;
}

std::string AnalyticsClient::SessionId() {
    std::lock_guard lock(mutex_);
    OpenLocked();
    return sessionId_;
}

std::size_t AnalyticsClient::PendingEvents() const {
    std::lock_guard lock(mutex_);
    // Does not open the queue, so events left by an earlier run count only once something else has
    // opened it.
    return queue_ ? queue_->Pending() : 0;
}

void AnalyticsClient::Initialize(std::string apiKey) {
    {
        std::lock_guard lock(mutex_);
        // Comes before the key checks, so that a missing or malformed key still leaves a working
        // queue on disk.
        OpenLocked();
        if (apiKey.empty()) {
            Log::Warning("Analytics: no API key; events are kept on disk and not sent");
            return;
        }
        // The key goes into a request header: anything else could add headers of its own choosing.
        if (!IsValidApiKey(apiKey)) {
            Log::Warning(
                "Analytics: the API key is not 32 hexadecimal digits, so it is never sent; events "
                "are kept on disk and not sent");
            return;
        }
        // A second call while initialised only swaps the key; the sender copies key_ anew for each
        // attempt and so picks it up at the next one.
        key_ = std::move(apiKey);
        if (initialized_) return;
        initialized_ = true;
        if (logging_)
            Log::Info(
                fmt::format("Analytics: initialised with key {}, device {}, server {}, {} events waiting",
                            MaskKey(key_), deviceId_, ShownUrl(url_), queue_->Pending()));
        SayIfNoAddressLocked();
        if (tracking_) LogEventLocked(kSessionBeginEvent, nullptr);
        stop_ = false;
        abort_ = false;
        // Clears any delay left over from an earlier session, so the first attempt need not wait.
        nextAttempt_ = Clock::now();
        // Started while mutex_ is held: Run locks it before reading shared state and so waits
        // until this block is done.
        if (options_.sender == Sender::Thread)
            sender_ = std::thread([this] { Run(); });
        else
            frame_ = std::make_unique<FrameSender>(options_);
    }
    wake_.notify_all();
}

void AnalyticsClient::SayIfNoAddressLocked() {
    const AnalyticsTransport::UrlCheck check = AnalyticsTransport::CheckUrl(url_);
    // Warns once per address; SetServerUrl rearms it when the address changes.
    if (check == AnalyticsTransport::UrlCheck::Allowed || warnedUrl_) return;
    warnedUrl_ = true;
    Log::Warning(UnusableUrlMessage(url_, check));
}

void AnalyticsClient::LogEvent(std::string_view name) {
    {
        std::lock_guard lock(mutex_);
        LogEventLocked(name, nullptr);
    }
    // Run sleeps without a time limit on an empty queue, so this wakes it. Notifying after the
    // lock is released spares it waking only to wait for mutex_.
    wake_.notify_all();
}

void AnalyticsClient::LogEvent(std::string_view name, const Properties& properties) {
    {
        std::lock_guard lock(mutex_);
        LogEventLocked(name, &properties);
    }
    wake_.notify_all();
}

void AnalyticsClient::LogEventLocked(std::string_view name, const Properties* properties) {
    OpenLocked();
    // The number is used up even if the append below fails, so a dropped event shows as a gap: 1,
    // 2, 4. The random id is what the server's answer names the event by.
    AnalyticsWire::Event event{RandomId::Hex128(), std::string(name), NowMs(), sessionId_, ++sequence_, {}};
    if (properties) event.properties = *properties;
    switch (queue_->Append(AnalyticsWire::EncodeEvent(event))) {
        case AnalyticsQueue::AppendResult::Queued:
            break;
        case AnalyticsQueue::AppendResult::Full:
            CountDropped(
                1, fmt::format("the queue is full ({} events), \"{}\" is dropped", queue_->Capacity(), name));
            break;
        case AnalyticsQueue::AppendResult::Failed:
            if (Application::InToldDataFolder(queue_->Folder()))
                dropped_.fetch_add(1);  // the data folder's own warning said so
            else
                CountDropped(1, fmt::format("cannot write \"{}\" to {}", name, queue_->Folder().string()));
            break;
    }
}

void AnalyticsClient::CountDropped(std::size_t count, std::string_view why) {
    // NextBatch and Conclude call this without mutex_, so the count is atomic, and fetch_add gives
    // each caller its own before and after. Going from 95 by 10 to 105 crosses a hundred and logs;
    // going from 1 to 2 does not.
    std::size_t before = dropped_.fetch_add(count);
    std::size_t after = before + count;
    // The first drop and then one line per hundred, so a long run without network cannot flood the log.
    if (before == 0 || after / 100 != before / 100)
        Log::Warning(fmt::format("Analytics: {}; {} events dropped so far", why, after));
}

bool AnalyticsClient::Flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!queue_) return true;
    if (frame_) {
        // Nothing here may wait: the next request starts now, made to outlive a page that closes.
        if (!frame_->inFlight) {
            // Overrides a retry delay still running, which StartFrameRequest would otherwise
            // respect.
            nextAttempt_ = Clock::now();
            StartFrameRequest(lock, true);
        }
        // A request started here is concluded by a later Pump, so its events have not been
        // acknowledged yet.
        return queue_->Pending() == 0;
    }
    // Without a sender or a server to send to, nothing can change while we wait.
    if (!sender_.joinable() || !AnalyticsTransport::IsAllowedUrl(url_)) return queue_->Pending() == 0;
    nextAttempt_ = Clock::now();
    wake_.notify_all();
    // wait_for releases mutex_ while it sleeps, which Run needs to make progress. Run notifies
    // after each attempt, and the count is checked again each time. A zero timeout just reports
    // the current state.
    return settled_.wait_for(lock, timeout, [&] { return queue_->Pending() == 0; });
}

bool AnalyticsClient::Shutdown(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(mutex_);
        if (!queue_) return true;
        // Logged before the Flush, so that the session end can go out with the rest.
        if (initialized_ && tracking_) LogEventLocked(kSessionEndEvent, nullptr);
    }
    bool delivered = Flush(timeout);
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ so that Run cannot miss it between testing stop_ and going to sleep.
        // stop_ ends its loop; abort_ is handed to the transport's Post for a request already
        // running.
        stop_ = true;
        abort_ = true;
    }
    wake_.notify_all();
    // Joined without holding mutex_, because Run has to lock it again after an attempt before it
    // can see stop_; holding it here would deadlock.
    if (sender_.joinable()) sender_.join();
    std::lock_guard lock(mutex_);
    // A frame request in flight is left to finish on its own (its answer is not awaited): its events
    // stay queued, and the server keeps one copy of each when they come again.
    if (frame_) frame_->transport.Forget();
    frame_.reset();
    if (logging_ && !delivered)
        Log::Info(fmt::format("Analytics: {} events stay queued for a later run", queue_->Pending()));
    // The thread uses segment_ and queue_ without the lock during an attempt, so they are released
    // only after the join. With the flags cleared as well, Initialize can be called again.
    segment_.reset();
    queue_.reset();
    initialized_ = false;
    stop_ = false;
    abort_ = false;
    return delivered;
}

// Each wait is followed by `continue`, so all conditions are tested afresh after a wake-up,
// whether it came from an event, a new address, Flush, Shutdown or nothing at all.
void AnalyticsClient::Run() {
    AnalyticsTransport transport(options_.connectTimeout, options_.requestTimeout);
    RetryBackoff backoff(options_.retryInitialDelay, options_.retryMaxDelay);
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (queue_->Pending() == 0) {
            settled_.notify_all();
            wake_.wait(lock);
            continue;
        }
        if (Clock::now() < nextAttempt_) {
            // A new event interrupts this wait but leaves nextAttempt_ alone, so the loop goes
            // back to waiting and the backoff holds; Flush moves nextAttempt_ to end it early.
            wake_.wait_until(lock, nextAttempt_);
            continue;
        }
        if (!AnalyticsTransport::IsAllowedUrl(url_)) {
            // Nothing has failed: there is nowhere to send to. No attempts until the address changes.
            settled_.notify_all();
            wake_.wait(lock);
            continue;
        }
        // Copied under the lock, since SetServerUrl or Initialize may replace the members while
        // the request runs.
        std::string url = url_, key = key_, device = deviceId_;
        lock.unlock();
        Attempt attempt = SendOne(transport, url, key, device);
        lock.lock();
        ScheduleLocked(attempt, backoff);
        settled_.notify_all();
    }
}

// Only a failure brings a delay. Delivered also resets the backoff, while Idle leaves the failure
// count as it is.
void AnalyticsClient::ScheduleLocked(Attempt attempt, RetryBackoff& backoff) {
    std::chrono::milliseconds delay{0};
    if (attempt == Attempt::Failed)
        delay = backoff.NextDelay();
    else if (attempt == Attempt::Delivered)
        backoff.Reset();
    if (attempt == Attempt::Failed && logging_)
        Log::Info(fmt::format("Analytics: next attempt in {} ms ({} failures in a row)", delay.count(),
                              backoff.Failures()));
    nextAttempt_ = Clock::now() + delay;
}

// Does one step per call and does not wait for the network: it either concludes a finished request
// or starts the next one. Without a frame sender it returns at once.
void AnalyticsClient::Pump() {
    std::unique_lock lock(mutex_);
    if (!frame_ || !queue_) return;
    if (frame_->inFlight) {
        std::optional<AnalyticsTransport::Result> result = frame_->transport.Poll();
        if (!result) return;
        Batch batch = std::move(*frame_->inFlight);
        frame_->inFlight.reset();
        // Conclude locks mutex_ itself, so it must be free here.
        lock.unlock();
        const Attempt attempt = Conclude(batch, *result);
        lock.lock();
        // Tested again because a Shutdown may have removed the frame sender while the lock was
        // released.
        if (frame_) ScheduleLocked(attempt, frame_->backoff);
        return;
    }
    StartFrameRequest(lock, false);
}

// Expects `lock` to be held and returns with it held, but lets go of it in between, so callers
// must not rely on state read before the call.
void AnalyticsClient::StartFrameRequest(std::unique_lock<std::mutex>& lock, bool outlive) {
    if (queue_->Pending() == 0 || Clock::now() < nextAttempt_ || !AnalyticsTransport::IsAllowedUrl(url_))
        return;
    const std::string url = url_, key = key_, device = deviceId_;
    FrameSender& frame = *frame_;
    lock.unlock();
    Attempt none = Attempt::Idle;
    // `none` is not used further: when NextBatch only closed a finished segment, the next Pump
    // simply tries again.
    std::optional<Batch> batch = NextBatch(device, &none);
    if (batch) {
        // A request that cannot start gives its reason at the next Poll, and counts as a failure.
        frame.transport.Start(AnalyticsWire::EndpointUrl(url), key, batch->body, outlive);
        // Set even if Start failed, so that the next Pump polls, gets the error and schedules a
        // retry.
        frame.inFlight = std::move(batch);
    }
    lock.lock();
}

// Runs on the sender thread without mutex_ and blocks in Post until there is a result.
AnalyticsClient::Attempt AnalyticsClient::SendOne(AnalyticsTransport& transport, const std::string& url,
                                                  const std::string& key, const std::string& deviceId) {
    Attempt none = Attempt::Idle;
    const std::optional<Batch> batch = NextBatch(deviceId, &none);
    if (!batch) return none;
    return Conclude(*batch, transport.Post(AnalyticsWire::EndpointUrl(url), key, batch->body, abort_));
}

std::optional<AnalyticsClient::Batch> AnalyticsClient::NextBatch(const std::string& deviceId, Attempt* none) {
    // A segment is kept across calls until it is settled, so a large one goes out in pieces. With
    // 120 entries and a limit of 50, fully acknowledged batches hold 50, 50 and 20.
    if (!segment_) {
        segment_ = queue_->TakeOldest();
        if (!segment_) {
            *none = Attempt::Idle;
            return std::nullopt;
        }
        // Counted when the segment is taken, not per batch, so damaged lines are not counted again
        // on a retry.
        if (segment_->damaged) CountDropped(segment_->damaged, "damaged lines in the queue are dropped");
    }
    Batch batch;
    std::vector<std::string_view> lines;
    for (std::size_t i = 0; i < segment_->entries.size() && batch.entries.size() < options_.maxBatchEvents;
         ++i) {
        // Entries already answered are passed over: with a limit of 4 and entries 1 and 2 done,
        // the batch is 0, 3, 4, 5.
        if (segment_->entries[i].done) continue;
        batch.entries.push_back(i);
        lines.push_back(segment_->entries[i].line);
    }
    // Nothing is left to send, for instance because the segment held only damaged lines. Reporting
    // Delivered lets Run go on to the next segment without a delay.
    if (batch.entries.empty()) {
        queue_->Settle(*segment_);
        segment_.reset();
        *none = Attempt::Delivered;
        return std::nullopt;
    }
    batch.body = AnalyticsWire::EncodeBatch(deviceId, NowMs(), lines);
    return batch;
}

// Must be called without mutex_, which it takes briefly to read logging_. It marks the answered
// entries in segment_, so segment_ must still be the one the batch was built from.
AnalyticsClient::Attempt AnalyticsClient::Conclude(const Batch& sent,
                                                   const AnalyticsTransport::Result& result) {
    const std::vector<std::size_t>& batch = sent.entries;
    bool logging = false;
    {
        std::lock_guard lock(mutex_);
        logging = logging_;
    }
    std::optional<AnalyticsWire::Ack> ack;
    // A success status alone is not enough: a 200 with some other page as its body yields no Ack,
    // counts as a failure and leaves the events queued.
    if (result.status >= 200 && result.status < 300) ack = AnalyticsWire::ParseAck(result.body);
    if (!ack) {
        if (logging) {
            std::string why = result.status ? fmt::format("HTTP {}", result.status) : result.error;
            if (result.status >= 200 && result.status < 300) why += " without an acknowledgement";
            Log::Warning(fmt::format("Analytics: sending {} events failed: {}", batch.size(), why));
        }
        return Attempt::Failed;
    }
    // The sets only view the ids held by `ack`, which therefore has to outlive them.
    std::unordered_set<std::string_view> accepted(ack->accepted.begin(), ack->accepted.end());
    std::unordered_set<std::string_view> rejected(ack->rejected.begin(), ack->rejected.end());
    std::size_t delivered = 0, refused = 0;
    // An id named in neither list stays undone and goes out again in a later batch.
    for (std::size_t i : batch) {
        auto& entry = segment_->entries[i];
        if (accepted.count(entry.id)) {
            entry.done = true;
            ++delivered;
        } else if (rejected.count(entry.id)) {
            // Refused events are finished too; otherwise the same malformed event would be sent
            // again and again.
            entry.done = true;
            ++refused;
        }
    }
    if (refused) CountDropped(refused, "the server rejected events as malformed");
    // When Settle returns false the segment is kept with its marks, and NextBatch carries on with
    // what is left.
    if (queue_->Settle(*segment_)) segment_.reset();
    if (logging)
        Log::Info(fmt::format("Analytics: delivered {} of {} events (HTTP {})", delivered, batch.size(),
                              result.status));
    // Some progress counts as success: of 10 sent, 7 accepted and 1 rejected gives Delivered, and
    // the other 2 follow without a delay. An answer naming none of them is a failure, so the
    // backoff keeps the same batch from being resent in a tight loop.
    return delivered + refused > 0 ? Attempt::Delivered : Attempt::Failed;
}

}  // namespace engine
