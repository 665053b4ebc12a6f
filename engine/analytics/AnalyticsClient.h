#pragma once
// The analytics client: events are logged on the caller's thread by appending them to a queue file
// in the data folder, and a sender delivers them in batches over HTTP(S): a background thread, or,
// where the program may not start threads or wait (the browser build), Pump() called every frame,
// which starts a request and picks its answer up on a later frame. Nothing on the
// caller's side waits for the network; events survive crashes, kills and runs without network and
// go out on a later run. Each event carries a unique id and the server keeps one copy per id, so a
// batch sent again after a lost answer never counts twice. docs/analytics.md has the wire format.
//
// Typical use: DefaultInstance(), SetServerUrl, SetLogging, SetSessionTracking, Initialize(key), then
// LogEvent as often as needed (and Pump() once a frame); Shutdown(timeout) at program exit.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/analytics/AnalyticsQueue.h"
#include "engine/analytics/AnalyticsTransport.h"
#include "engine/analytics/AnalyticsWire.h"

namespace engine {

class RetryBackoff;

class AnalyticsClient {
  public:
    using Value = AnalyticsWire::Value;
    using Properties = AnalyticsWire::Properties;

    // Who sends: a thread of the client's own, or the program's frame through Pump().
    enum class Sender { Thread, Frame };

    struct Options {
        // Folder for the queue and the device id; empty means Application::DataFolder(),
        // read when the client first needs it (and again after Shutdown).
        std::filesystem::path dataFolder;
        // Undelivered events kept on disk at most; further events are dropped, counted and logged.
        std::size_t maxQueuedEvents = 10000;
        std::size_t maxBatchEvents = AnalyticsWire::kMaxBatchEvents;
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds requestTimeout{15000};
        // Delay after the first failed attempt; it doubles with each further failure up to the maximum.
        std::chrono::milliseconds retryInitialDelay{1000};
        std::chrono::milliseconds retryMaxDelay{5 * 60 * 1000};
        // A thread where the transport can wait for an answer (the desktop), the frame where it
        // cannot (the browser build).
        Sender sender = AnalyticsTransport::CanBlock() ? Sender::Thread : Sender::Frame;
    };

    // Names of the client's own session events, apart from any name the game uses.
    static constexpr std::string_view kSessionBeginEvent = "client_session_begin";
    static constexpr std::string_view kSessionEndEvent = "client_session_end";
    // Subfolder of the data folder that holds the client's files.
    static constexpr std::string_view kFolderName = "analytics";

    AnalyticsClient();
    explicit AnalyticsClient(Options options);
    // Stops the sender at once; what is not delivered stays queued for the next run.
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // The process-wide client. A program that does not call Shutdown has it stopped at exit, with
    // its session end recorded and its undelivered events left queued for the next run.
    static AnalyticsClient& DefaultInstance();

    // The server address, such as "https://analytics.example.com"; requests go to its /v1/events.
    // While there is none (empty, or the .invalid placeholder) or it is not one the key may go to, the
    // sender says so once and makes no attempts; events stay queued until an address is set.
    void SetServerUrl(std::string url);
    std::string ServerUrl() const;
    // Information lines about set-up and delivery. Dropped events are logged either way.
    void SetLogging(bool on);
    // Logs kSessionBeginEvent on Initialize and kSessionEndEvent on Shutdown.
    void SetSessionTracking(bool on);
    // Sets the API key and starts the sender. Calling it again while running only replaces the key.
    // Without a key, or with one that is not 32 hexadecimal digits (which is refused with a warning and
    // never sent), events are kept on disk and nothing is sent.
    void Initialize(std::string apiKey);
    static bool IsValidApiKey(std::string_view key);
    bool IsInitialized() const;

    // A random id made on the first run and kept in the data folder.
    std::string DeviceId();
    // A random id made when the client starts; every event carries it.
    std::string SessionId();

    void LogEvent(std::string_view name);
    void LogEvent(std::string_view name, const Properties& properties);

    // The frame's turn of a Sender::Frame client: takes up the answer of the request in flight, or
    // starts the next one when events wait and no retry delay runs. Never blocks; one step a call.
    // Does nothing for a Sender::Thread client.
    void Pump();

    // Waits until every queued event is delivered or the timeout passes, and says which came first.
    // The sender tries at once, without waiting out a retry delay. Blocks the caller: for tests and
    // program exit, not for use during play. A Sender::Frame client cannot wait: it starts the next
    // request at once (one that may outlive the program, for a page being closed) and says whether
    // nothing is left to send.
    bool Flush(std::chrono::milliseconds timeout);
    // Logs the session end (when tracked), flushes for at most `timeout`, stops the sender and
    // closes the queue; what is left goes out on a later run. Returns whether everything was
    // delivered. The client can be initialised again afterwards.
    bool Shutdown(std::chrono::milliseconds timeout);

    std::size_t PendingEvents() const;
    // Events dropped since construction: queue full, write failures, damaged or rejected lines.
    std::size_t DroppedEvents() const { return dropped_.load(); }

    // The key as it may appear in diagnostics: only its last four characters.
    static std::string MaskKey(std::string_view key);

  private:
    enum class Attempt { Idle, Delivered, Failed };
    // The events of one request: their places in the segment, and the request body.
    struct Batch {
        std::vector<std::size_t> entries;
        std::string body;
    };
    // The frame sender's state: its transport, its retry delays and the batch in flight.
    struct FrameSender;

    void StopAtExit();
    void OpenLocked();
    // Warns, once per address, that events stay queued because there is no address to send them to.
    void SayIfNoAddressLocked();
    void LogEventLocked(std::string_view name, const Properties* properties);
    void CountDropped(std::size_t count, std::string_view why);
    void Run();
    Attempt SendOne(AnalyticsTransport& transport, const std::string& url, const std::string& key,
                    const std::string& deviceId);
    // The next batch of the oldest segment, or nothing (Idle: no events; Delivered: a segment had
    // nothing left to send and is settled).
    std::optional<Batch> NextBatch(const std::string& deviceId, Attempt* none);
    // Marks what the answer acknowledged and settles the segment.
    Attempt Conclude(const Batch& batch, const AnalyticsTransport::Result& result);
    // After an attempt: the next one's time, by the backoff.
    void ScheduleLocked(Attempt attempt, RetryBackoff& backoff);
    // Starts the frame sender's next request, when one is due.
    void StartFrameRequest(std::unique_lock<std::mutex>& lock, bool outlive);

    const Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;     // tells the sender to look again
    std::condition_variable settled_;  // tells Flush the sender made an attempt
    std::string url_;
    std::string key_;
    bool logging_ = false;
    bool tracking_ = false;
    bool initialized_ = false;
    bool stop_ = false;
    std::unique_ptr<AnalyticsQueue> queue_;
    std::string deviceId_;
    std::string sessionId_;
    std::int64_t sequence_ = 0;
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::thread sender_;
    std::atomic<bool> abort_{false};
    std::atomic<std::size_t> dropped_{0};
    std::optional<AnalyticsQueue::Segment> segment_;  // the sender's only
    std::unique_ptr<FrameSender> frame_;              // Sender::Frame only
    bool warnedUrl_ = false;                          // said that the address is not usable
};

}  // namespace engine
