/*
 * Turns events, batches and acknowledgements into JSON text and back. For writing, EncodeEvent
 * makes one line, EventId checks such a line, and EncodeBatch splices checked lines into a request
 * body. For reading, ParseBatch drives a BatchReader: the parser's callbacks feed Scalar, Open and
 * Close, which keep a stack of open levels and fill one event at a time. A callback that returns
 * false stops the parse and refuses the whole body, while a bad field of an event with an id
 * string only moves that id to the rejected list.
 */
#include "engine/analytics/AnalyticsWire.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace engine {
namespace {

using nlohmann::json;

// Indent -1 keeps the output on one line, and line breaks inside strings come out escaped, so a
// queued event can't spill onto a second line. The replace handler swaps invalid UTF-8 for U+FFFD
// where the default handler would throw.
std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A missing key counts as an empty list. On false, `out` may already hold the ids before the bad
// element, so the caller must discard it.
bool ReadIdList(const json& ack, const char* key, std::vector<std::string>& out) {
    auto it = ack.find(key);
    if (it == ack.end()) return true;
    if (!it->is_array()) return false;
    for (const auto& id : *it) {
        if (!id.is_string()) return false;
        out.push_back(id.get<std::string>());
    }
    return true;
}

// Reads a batch body with the JSON library's event interface: no document tree is built, nesting is
// counted as it comes and reading stops at the first fault of the whole body, so a hostile body
// costs no more than its length.
class BatchReader final : public nlohmann::json_sax<json> {
  public:
    AnalyticsWire::Batch batch;
    std::optional<std::string> error;  // set when the whole body is refused

    // Runs once the parse has succeeded, because a field that never came can't be noticed earlier.
    // A body without "events" ends here too, with a count of 0.
    bool Finish() {
        if (error) return false;
        if (!sawRoot_) return Fail("the body is not a JSON object");
        if (!AnalyticsWire::IsId(batch.deviceId))
            return Fail("device_id must be 32 lower-case hexadecimal digits");
        if (!sawSentAt_) return Fail("sent_at must be an integer");
        if (eventCount_ == 0) return Fail("events must hold 1 to 100 events");
        return true;
    }

    bool null() override { return Scalar({}); }
    bool boolean(bool) override { return Scalar({}); }
    bool number_integer(number_integer_t value) override { return Scalar({Kind::Integer, value}); }
    bool number_unsigned(number_unsigned_t value) override {
        // The parser reports non-negative integers here and negative ones through number_integer.
        // A value above 9223372036854775807 would turn negative in the cast, so it is passed on as
        // Kind::Other, which no integer field accepts.
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return Scalar({});
        return Scalar({Kind::Integer, static_cast<std::int64_t>(value)});
    }
    bool number_float(number_float_t, const string_t&) override { return Scalar({}); }
    bool binary(binary_t&) override { return Scalar({}); }
    bool string(string_t& value) override { return Scalar({Kind::Text, 0, &value}); }

    bool key(string_t& name) override {
        // The name is kept on the innermost open level. A nested object writes to its own level,
        // so the outer key is still there when the value's callback reads it.
        if (!frames_.empty()) frames_.back().key = std::move(name);
        return true;
    }
    bool start_object(std::size_t) override { return Open(false); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        if (!error) error = "the body is not valid JSON (at byte " + std::to_string(position) + ")";
        return false;
    }

  private:
    enum class Frame { Root, Events, Event, Properties, Skip };
    enum class Kind { Other, Integer, Text };
    // One scalar on its way to a field. `text` points at the parser's own string, valid only
    // during the callback, and the field that accepts it moves the content out.
    struct Value {
        Kind kind = Kind::Other;
        std::int64_t integer = 0;
        std::string* text = nullptr;
    };
    struct Level {
        Frame frame;
        std::string key;
    };
    // One bit per required field of an event, gathered in `seen_`. An event with everything but
    // properties reaches 1+2+4+8+16 = 31, not kAll, and is rejected.
    enum Field : unsigned {
        kId = 1,
        kName = 2,
        kTime = 4,
        kSession = 8,
        kSeq = 16,
        kProperties = 32,
        kAll = 63
    };

    // Keeps the first message and returns false, so a callback can return the result directly to
    // stop the parser.
    bool Fail(std::string message) {
        if (!error) error = std::move(message);
        return false;
    }

    bool Scalar(Value value) {
        if (frames_.empty()) return Fail("the body is not a JSON object");
        Level& level = frames_.back();
        switch (level.frame) {
            case Frame::Root:
                return RootField(level.key, value);
            case Frame::Events:
                return Fail("every event must be a JSON object");
            case Frame::Event:
                EventField(level.key, value);
                return true;
            case Frame::Properties:
                Property(level.key, value);
                return true;
            case Frame::Skip:
                return true;
        }
        return true;
    }

    // Unknown keys are ignored, and a repeated device_id or sent_at overwrites the earlier one.
    // Only the kind is checked here; the form of device_id waits for Finish.
    bool RootField(const std::string& key, const Value& value) {
        if (key == "device_id") {
            if (value.kind != Kind::Text) return Fail("device_id must be 32 lower-case hexadecimal digits");
            batch.deviceId = std::move(*value.text);
        } else if (key == "sent_at") {
            if (value.kind != Kind::Integer) return Fail("sent_at must be an integer");
            batch.sentAtMs = value.integer;
            sawSentAt_ = true;
        } else if (key == "events") {
            return Fail("events must be an array");
        }
        return true;
    }

    void EventField(const std::string& key, const Value& value) {
        auto& event = event_;
        if (key == "id") {
            // Tracked apart from `eventBad_` because the id decides how far a fault reaches: with
            // a string id the event can be rejected by name, without one the whole body is
            // refused. The last "id" in the event counts.
            idIsText_ = value.kind == Kind::Text;
            if (idIsText_) event.id = std::move(*value.text);
            Mark(kId, idIsText_);
        } else if (key == "name") {
            bool ok = value.kind == Kind::Text && !value.text->empty() &&
                      value.text->size() <= AnalyticsWire::kMaxNameBytes;
            if (ok) event.name = std::move(*value.text);
            Mark(kName, ok);
        } else if (key == "time") {
            bool ok = value.kind == Kind::Integer && value.integer >= 0;
            // Stored even when out of range, since a marked event hands on only its id.
            event.timeMs = value.integer;
            Mark(kTime, ok);
        } else if (key == "session_id") {
            bool ok = value.kind == Kind::Text && AnalyticsWire::IsId(*value.text);
            if (ok) event.sessionId = std::move(*value.text);
            Mark(kSession, ok);
        } else if (key == "seq") {
            bool ok = value.kind == Kind::Integer && value.integer >= 1;
            event.sequence = value.integer;
            Mark(kSeq, ok);
        } else if (key == "properties") {
            // A scalar can't be the properties object. The valid case arrives through Open, which
            // sets the bit without marking the event bad.
            Mark(kProperties, false);
        }
    }

    void Property(const std::string& key, const Value& value) {
        bool ok = !key.empty() && key.size() <= AnalyticsWire::kMaxPropertyKeyBytes;
        // Integers must fit 32 bits, so 2147483648 spoils the event, as do floats, booleans and
        // null.
        if (ok && value.kind == Kind::Integer && value.integer >= std::numeric_limits<std::int32_t>::min() &&
            value.integer <= std::numeric_limits<std::int32_t>::max())
            event_.properties[key] = static_cast<std::int32_t>(value.integer);
        else if (ok && value.kind == Kind::Text && value.text->size() <= AnalyticsWire::kMaxPropertyTextBytes)
            event_.properties[key] = std::move(*value.text);
        else
            eventBad_ = true;
        // Counts distinct keys, because a repeated key overwrites its entry in the map; the 65th
        // distinct key spoils the event.
        if (event_.properties.size() > AnalyticsWire::kMaxProperties) eventBad_ = true;
    }

    // `eventBad_` is never cleared within an event, so a later valid copy of a field can't repair
    // an earlier bad one.
    void Mark(Field field, bool ok) {
        seen_ |= field;
        if (!ok) eventBad_ = true;
    }

    bool Open(bool array) {
        // Tested before the push: with 16 levels open, the next object or array is refused.
        // Skipped content counts as well.
        if (static_cast<int>(frames_.size()) >= AnalyticsWire::kMaxDepth)
            return Fail("the body is nested more than " + std::to_string(AnalyticsWire::kMaxDepth) +
                        " levels deep");
        if (frames_.empty()) {
            if (array) return Fail("the body is not a JSON object");
            sawRoot_ = true;
            frames_.push_back({Frame::Root, {}});
            return true;
        }
        Level& level = frames_.back();
        // Whatever isn't recognised below is opened as Skip, and everything inside a Skip level
        // becomes Skip too, so unknown nested fields are read past without effect.
        Frame next = Frame::Skip;
        switch (level.frame) {
            case Frame::Root:
                if (level.key == "events") {
                    if (!array) return Fail("events must be an array");
                    // A second array would append its events to the same batch.
                    if (sawEvents_) return Fail("events appears twice");
                    sawEvents_ = true;
                    next = Frame::Events;
                } else if (level.key == "device_id") {
                    return Fail("device_id must be 32 lower-case hexadecimal digits");
                } else if (level.key == "sent_at") {
                    return Fail("sent_at must be an integer");
                }
                break;
            case Frame::Events:
                if (array) return Fail("every event must be a JSON object");
                // Counted on opening, so the 101st event stops the parse before any of its fields
                // are read.
                if (++eventCount_ > AnalyticsWire::kMaxBatchEvents)
                    return Fail("events must hold 1 to " + std::to_string(AnalyticsWire::kMaxBatchEvents) +
                                " events");
                // Close moves the strings out of `event_`, so each event must start from a fresh
                // one with its flags cleared.
                event_ = {};
                seen_ = 0;
                eventBad_ = false;
                idIsText_ = false;
                next = Frame::Event;
                break;
            case Frame::Event:
                if (level.key == "properties" && !array) {
                    // A repeated properties object replaces the earlier one instead of merging
                    // with it.
                    event_.properties.clear();
                    seen_ |= kProperties;
                    next = Frame::Properties;
                } else if (level.key == "id") {
                    idIsText_ = false;
                    Mark(kId, false);
                } else {
                    // The empty value has Kind::Other, so an object or array under a known field
                    // marks the event bad, while one under an unknown key has no effect.
                    EventField(level.key, {});
                }
                break;
            case Frame::Properties:
                eventBad_ = true;
                break;
            case Frame::Skip:
                break;
        }
        frames_.push_back({next, {}});
        return true;
    }

    bool Close() {
        Frame closed = frames_.back().frame;
        frames_.pop_back();
        if (closed != Frame::Event) return true;
        // The id's form is tested only after this: a string such as "abc" is enough to list the
        // event as rejected, but not to store it.
        if (!(seen_ & kId) || !idIsText_) return Fail("every event needs an id string");
        if (eventBad_ || seen_ != kAll || !AnalyticsWire::IsId(event_.id))
            batch.rejected.push_back(std::move(event_.id));
        else
            batch.events.push_back(std::move(event_));
        return true;
    }

    std::vector<Level> frames_;
    AnalyticsWire::Event event_{};
    unsigned seen_ = 0;
    bool eventBad_ = false;
    bool idIsText_ = false;
    bool sawRoot_ = false;
    bool sawSentAt_ = false;
    bool sawEvents_ = false;
    std::size_t eventCount_ = 0;
};

}  // namespace

bool AnalyticsWire::IsId(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string AnalyticsWire::EncodeEvent(const Event& event) {
    json properties = json::object();
    for (const auto& [key, value] : event.properties) {
        if (const auto* number = std::get_if<std::int32_t>(&value))
            properties[key] = *number;
        else
            properties[key] = std::get<std::string>(value);
    }
    json line = {{"id", event.id},        {"name", event.name},
                 {"time", event.timeMs},  {"session_id", event.sessionId},
                 {"seq", event.sequence}, {"properties", std::move(properties)}};
    return Dump(line);
}

std::optional<std::string> AnalyticsWire::EventId(std::string_view line) {
    // With exceptions off, a failed parse gives a discarded value, which is not an object, so a
    // damaged line ends at the next check.
    json event = json::parse(line, nullptr, false);
    if (!event.is_object()) return std::nullopt;
    auto id = event.find("id");
    auto name = event.find("name");
    if (id == event.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
        return std::nullopt;
    if (name == event.end() || !name->is_string()) return std::nullopt;
    return id->get<std::string>();
}

std::string AnalyticsWire::EncodeBatch(std::string_view deviceId, std::int64_t sentAtMs,
                                       const std::vector<std::string_view>& lines) {
    // The lines are valid JSON already (EventId parsed each one), so they go in as they are.
    std::string body = R"({"device_id":)" + Dump(json(std::string(deviceId))) + R"(,"sent_at":)" +
                       std::to_string(sentAtMs) + R"(,"events":[)";
    // Commas go between lines only. An empty `lines` gives "events":[], which ParseBatch refuses.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) body += ',';
        body += lines[i];
    }
    body += "]}";
    return body;
}

std::optional<AnalyticsWire::Ack> AnalyticsWire::ParseAck(std::string_view body) {
    json ack = json::parse(body, nullptr, false);
    // "accepted" must be present, which keeps an unrelated JSON object from passing as an
    // acknowledgement; "rejected" may be missing.
    if (!ack.is_object() || !ack.contains("accepted")) return std::nullopt;
    Ack result;
    if (!ReadIdList(ack, "accepted", result.accepted) || !ReadIdList(ack, "rejected", result.rejected))
        return std::nullopt;
    return result;
}

std::variant<AnalyticsWire::Batch, AnalyticsWire::BatchError> AnalyticsWire::ParseBatch(
    std::string_view body) {
    BatchReader reader;
    // Finish is reached only if the parser took the whole body, trailing text included.
    bool ok = json::sax_parse(body, &reader) && reader.Finish();
    if (!ok) return BatchError{reader.error.value_or("the body is not valid JSON")};
    // `reader.batch` is a member, not a local variable, so without the move the batch would be
    // copied.
    return std::move(reader.batch);
}

std::string AnalyticsWire::EncodeAck(const Ack& ack) {
    return Dump(json{{"accepted", ack.accepted}, {"rejected", ack.rejected}});
}

std::string AnalyticsWire::EndpointUrl(std::string_view serverUrl) {
    std::string url(serverUrl);
    // Strips every trailing slash, so "host//" becomes "host/v1/events".
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + std::string(kPath);
}

}  // namespace engine
