#pragma once
// The analytics wire format: one queued event as a JSON line, a batch request body, and the
// server's acknowledgement. docs/analytics.md describes it for the server side.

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

    // The request path appended to the server address.
    static constexpr std::string_view kPath = "/v1/events";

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
    // The full request address for a server address (with or without a trailing slash).
    static std::string EndpointUrl(std::string_view serverUrl);
};

}  // namespace engine
