#pragma once
// The analytics wire format: one queued event as a JSON line, a batch request body, and the
// server's acknowledgement. The client writes batches and reads acknowledgements; the collector
// (apps/collector) reads batches and writes acknowledgements through the same definitions.
// docs/analytics.md describes the format.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class AnalyticsWire {
  public:
    using Value = std::variant<std::int32_t, std::string>;
    using Properties = std::map<std::string, Value>;

    struct Event {
        std::string id;  // unique per event; the server drops a second copy of an id
        std::string name;
        std::int64_t timeMs;  // client clock, milliseconds since the Unix epoch
        std::string sessionId;
        std::int64_t sequence;  // order of logging within the session, from 1
        Properties properties;
    };

    struct Ack {
        std::vector<std::string> accepted;  // stored, or already stored earlier
        std::vector<std::string> rejected;  // never storable (malformed); the client drops them
    };

    // A request body as the server reads it.
    struct Batch {
        std::string deviceId;
        std::int64_t sentAtMs = 0;
        std::vector<Event> events;          // well-formed events, in the order sent
        std::vector<std::string> rejected;  // ids of events that can never be stored
    };
    // Why a whole request body is refused. The message names the fault, never a value from the body.
    struct BatchError {
        std::string message;
    };

    // The request path appended to the server address.
    static constexpr std::string_view kPath = "/v1/events";
    // Bounds of a batch. A body past them is refused whole; an event past them is rejected.
    static constexpr std::size_t kMaxBatchEvents = 100;
    static constexpr std::size_t kMaxNameBytes = 128;
    static constexpr std::size_t kMaxProperties = 64;
    static constexpr std::size_t kMaxPropertyKeyBytes = 128;
    static constexpr std::size_t kMaxPropertyTextBytes = 4096;
    // Objects and arrays nested deeper than this anywhere in a body refuse it (the format itself
    // needs four levels; the rest leaves room for fields a later client may add).
    static constexpr int kMaxDepth = 16;

    // True for 32 lower-case hexadecimal digits: the form of event, session and device ids.
    static bool IsId(std::string_view text);

    // One event as a single line of JSON, without the line break. Text that is not valid UTF-8 is
    // replaced, never rejected, so any name or property value can be queued.
    static std::string EncodeEvent(const Event& event);
    // The id of a queued line, or nothing when the line is not an event this client wrote.
    static std::optional<std::string> EventId(std::string_view line);
    // A request body; `lines` are queued lines that EventId accepted.
    static std::string EncodeBatch(std::string_view deviceId, std::int64_t sentAtMs,
                                   const std::vector<std::string_view>& lines);
    // The acknowledgement in a response body, or nothing when the body is not one.
    static std::optional<Ack> ParseAck(std::string_view body);
    // Reads a request body without trusting any of it: a batch whose events are each either
    // well-formed (in `events`) or listed by id in `rejected`, or the reason the whole body is refused
    // (not JSON, not the batch object, no usable device id, 0 or more than kMaxBatchEvents events, an
    // event that is not an object or has no id string to be named by, nesting past kMaxDepth).
    static std::variant<Batch, BatchError> ParseBatch(std::string_view body);
    // An acknowledgement body, as ParseAck reads it.
    static std::string EncodeAck(const Ack& ack);
    // The full request address for a server address (with or without a trailing slash).
    static std::string EndpointUrl(std::string_view serverUrl);
};

}  // namespace engine
