/*
 * Checks the JSON format of analytics events, batches and acknowledgements from both ends. An
 * event is encoded to one line, lines are joined into a batch body, ParseBatch reads that body
 * back into events, and an acknowledgement is written and read the same way. Encoder output goes
 * straight into the matching parser for the round trips, while hand-built JSON supplies the bodies
 * an encoder would not produce. A fault that can be tied to an event's id costs only that event; a
 * body with the wrong overall shape is refused whole. The tests share only constants and small
 * builders, so they can run in any order.
 */
#include "engine/analytics/AnalyticsWire.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using engine::AnalyticsWire;
using nlohmann::json;

TEST(AnalyticsWireTest, EventLineCarriesEveryFieldWithTypedProperties) {
    AnalyticsWire::Event event{"id-1",
                               "level_started",
                               1700000000123,
                               "session-9",
                               4,
                               {{"levelID", 3}, {"customId", std::string("device")}}};
    std::string line = AnalyticsWire::EncodeEvent(event);
    // A raw newline would split the event in two, since the queue file holds one event per line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    json parsed = json::parse(line);
    EXPECT_EQ(parsed["id"], "id-1");
    EXPECT_EQ(parsed["name"], "level_started");
    EXPECT_EQ(parsed["time"], 1700000000123);
    EXPECT_EQ(parsed["session_id"], "session-9");
    EXPECT_EQ(parsed["seq"], 4);
    // The type is checked apart from the value because nlohmann's comparison treats 3 and 3.0 as
    // equal.
    EXPECT_TRUE(parsed["properties"]["levelID"].is_number_integer());
    EXPECT_EQ(parsed["properties"]["levelID"], 3);
    EXPECT_EQ(parsed["properties"]["customId"], "device");
    EXPECT_EQ(AnalyticsWire::EventId(line), "id-1");
}

// By default nlohmann's dump() throws on invalid UTF-8, so one bad string could cost the whole
// event. The name, a property key and a property value each carry bad bytes here; the key ends in
// 0xC3, the first half of a two-byte character. The value also holds a real newline, which has to
// come out escaped to keep the event on one line.
TEST(AnalyticsWireTest, TextThatIsNotUtf8IsReplacedNotRefused) {
    AnalyticsWire::Event event{
        "id", std::string("bad\xff\xfe name"), 0, "s", 1, {{"k\xc3", std::string("line\nbreak \x80")}}};
    std::string line = AnalyticsWire::EncodeEvent(event);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(json::accept(line));
    EXPECT_EQ(AnalyticsWire::EventId(line), "id");
}

// EventId needs the entire line to parse as an object with a non-empty string id and a string
// name. Something after the closing brace is enough to fail it. The queue depends on this to tell
// a line torn by a crash from a real event.
TEST(AnalyticsWireTest, OnlyLinesThisClientWroteHaveAnId) {
    for (const char* line :
         {"", "{", "[]", "42", R"({"name":"x"})", R"({"id":"","name":"x"})", R"({"id":7,"name":"x"})",
          R"({"id":"a"})", R"({"id":"a","name":3})", R"({"id":"a","name":"x"} trailing)"})
        EXPECT_FALSE(AnalyticsWire::EventId(line).has_value()) << line;
}

TEST(AnalyticsWireTest, BatchBodyIsValidJsonHoldingTheLinesInOrder) {
    std::string a = AnalyticsWire::EncodeEvent({"a", "one", 1, "s", 1, {}});
    std::string b = AnalyticsWire::EncodeEvent({"b", "two", 2, "s", 2, {{"n", 5}}});
    // The quote in the device id shows that it is escaped, not pasted in as is.
    json body = json::parse(AnalyticsWire::EncodeBatch("dev\"ice", 99, {a, b}));
    EXPECT_EQ(body["device_id"], "dev\"ice");
    EXPECT_EQ(body["sent_at"], 99);
    ASSERT_EQ(body["events"].size(), 2u);
    EXPECT_EQ(body["events"][0]["id"], "a");
    EXPECT_EQ(body["events"][1]["properties"]["n"], 5);
}

// "accepted" is required and must be an array of strings. "rejected" may be absent, which reads as
// an empty list, but if present it must be an array. Unknown fields are ignored.
TEST(AnalyticsWireTest, AcknowledgementsAreReadStrictly) {
    struct Case {
        const char* body;
        bool valid;
        std::size_t accepted;
        std::size_t rejected;
    };
    const Case cases[] = {
        {R"({"accepted":["a","b"]})", true, 2, 0},
        {R"({"accepted":[],"rejected":["c"]})", true, 0, 1},
        {R"({"accepted":["a"],"other":1})", true, 1, 0},
        {R"({"rejected":["c"]})", false, 0, 0},
        {R"({"accepted":"a"})", false, 0, 0},
        {R"({"accepted":[1]})", false, 0, 0},
        {R"({"accepted":["a"],"rejected":{}})", false, 0, 0},
        {"", false, 0, 0},
        {"<html>ok</html>", false, 0, 0},
    };
    for (const auto& c : cases) {
        auto ack = AnalyticsWire::ParseAck(c.body);
        ASSERT_EQ(ack.has_value(), c.valid) << c.body;
        // The counts in the invalid rows are only fillers; there is no Ack to compare them with.
        if (!ack) continue;
        EXPECT_EQ(ack->accepted.size(), c.accepted) << c.body;
        EXPECT_EQ(ack->rejected.size(), c.rejected) << c.body;
    }
}

// A well-formed event with some fields replaced (a null replacement removes the field).
json GoodEvent(const std::string& id, const json& changes = json::object()) {
    json event = {{"id", id},  {"name", "level_started"},
                  {"time", 1}, {"session_id", "c0ffee00c0ffee00c0ffee00c0ffee00"},
                  {"seq", 1},  {"properties", {{"levelID", 3}, {"customId", "x"}}}};
    // Changes go in last, so they can replace the id as well. Only a null at the top level removes
    // a field: {"properties": {"levelID": null}} replaces the properties with an object that holds
    // a null.
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null())
            event.erase(key);
        else
            event[key] = value;
    }
    return event;
}

// Takes the events as plain json, so a test can pass an object, a string or an array of
// non-objects. A null device is written as null, not left out.
std::string EventsBody(const json& events, const json& device = "3f2a9c0e5b7d41e8a6c2f90d1b4e7a35") {
    return json{{"device_id", device}, {"sent_at", 5}, {"events", events}}.dump();
}

std::string Body(const std::vector<json>& events, const json& device = "3f2a9c0e5b7d41e8a6c2f90d1b4e7a35") {
    return EventsBody(json(events), device);
}

// Ids are 32 lower-case hexadecimal digits, so the fill letter has to lie between a and f. The
// parentheses matter: braces would make a two-character string.
const std::string kIdA(32, 'a');
const std::string kIdB(32, 'b');

TEST(AnalyticsWireTest, BatchesAreReadBackAsTheClientWritesThem) {
    std::string line = AnalyticsWire::EncodeEvent({kIdA,
                                                   "level_started",
                                                   1718000000123,
                                                   std::string(32, 'c'),
                                                   4,
                                                   {{"levelID", -3}, {"s", std::string("\xc3\xa9")}}});
    // The same line is sent twice and both copies come back, so ParseBatch does not drop duplicate
    // ids.
    auto parsed =
        AnalyticsWire::ParseBatch(AnalyticsWire::EncodeBatch(std::string(32, 'd'), 99, {line, line}));
    ASSERT_TRUE(std::holds_alternative<AnalyticsWire::Batch>(parsed))
        << std::get<AnalyticsWire::BatchError>(parsed).message;
    const auto& batch = std::get<AnalyticsWire::Batch>(parsed);
    EXPECT_EQ(batch.deviceId, std::string(32, 'd'));
    EXPECT_EQ(batch.sentAtMs, 99);
    ASSERT_EQ(batch.events.size(), 2u);
    EXPECT_TRUE(batch.rejected.empty());
    const auto& event = batch.events[0];
    EXPECT_EQ(event.id, kIdA);
    EXPECT_EQ(event.name, "level_started");
    EXPECT_EQ(event.timeMs, 1718000000123);
    EXPECT_EQ(event.sessionId, std::string(32, 'c'));
    EXPECT_EQ(event.sequence, 4);
    EXPECT_EQ(event.properties.at("levelID"), AnalyticsWire::Value(-3));
    EXPECT_EQ(event.properties.at("s"), AnalyticsWire::Value(std::string("\xc3\xa9")));
}

TEST(AnalyticsWireTest, AFaultyEventIsRejectedByIdAndTheRestOfItsBatchKept) {
    // Each entry is laid over an otherwise good event, so it is the sole cause of the rejection.
    // The ids here are malformed but still strings, which lets them be reported back; a missing or
    // non-string id refuses the whole batch instead. Property numbers must fit a signed 32-bit
    // integer: 2147483648 is one past the top and -2147483649 one below the bottom. A 1.0 is
    // refused even though its value is whole.
    const json faults[] = {
        {{"id", std::string(32, 'A')}},        // upper case
        {{"id", std::string(31, 'a')}},        // short
        {{"id", std::string(31, 'a') + "g"}},  // not hexadecimal
        {{"id", std::string(32, 'a') + " "}},  // long
        {{"name", nullptr}},                   // missing
        {{"name", ""}},
        {{"name", 7}},
        {{"name", std::string(AnalyticsWire::kMaxNameBytes + 1, 'n')}},
        {{"time", "1"}},
        {{"time", 1.5}},
        {{"time", -1}},
        {{"time", nullptr}},
        {{"session_id", "s"}},
        {{"seq", 0}},
        {{"seq", true}},
        {{"properties", json::array()}},
        {{"properties", "levelID"}},
        {{"properties", nullptr}},
        {{"properties", {{"levelID", 2147483648LL}}}},  // past 32 bits
        {{"properties", {{"levelID", -2147483649LL}}}},
        {{"properties", {{"levelID", 1.0}}}},
        {{"properties", {{"levelID", true}}}},
        {{"properties", {{"levelID", nullptr}}}},
        {{"properties", {{"levelID", {{"a", 1}}}}}},
        {{"properties", {{"levelID", {1}}}}},
        {{"properties", {{"", 1}}}},
        {{"properties", {{"t", std::string(AnalyticsWire::kMaxPropertyTextBytes + 1, 't')}}}},
    };
    for (const auto& fault : faults) {
        json bad = GoodEvent(kIdB, fault);
        // Read after the changes are applied, because the first faults replace the id itself, and
        // the id as sent is what must appear in the rejected list.
        std::string badId = bad["id"];
        auto parsed = AnalyticsWire::ParseBatch(Body({GoodEvent(kIdA), bad}));
        ASSERT_TRUE(std::holds_alternative<AnalyticsWire::Batch>(parsed)) << fault.dump();
        const auto& batch = std::get<AnalyticsWire::Batch>(parsed);
        ASSERT_EQ(batch.events.size(), 1u) << fault.dump();
        EXPECT_EQ(batch.events[0].id, kIdA);
        EXPECT_EQ(batch.rejected, std::vector<std::string>{badId}) << fault.dump();
    }
    // Limits that are met exactly are fine; fields the format does not know are ignored.
    json properties = json::object();
    // Fills the event to the limit: kMaxProperties distinct keys, each with a text of the greatest
    // allowed length.
    for (std::size_t i = 0; i < AnalyticsWire::kMaxProperties; ++i)
        properties["k" + std::to_string(i)] = std::string(AnalyticsWire::kMaxPropertyTextBytes, 'v');
    json edge = GoodEvent(kIdB, {{"properties", properties},
                                 {"later", {{"deep", {1, 2}}}},
                                 {"name", std::string(AnalyticsWire::kMaxNameBytes, 'n')}});
    auto parsed = AnalyticsWire::ParseBatch(Body({edge}));
    ASSERT_TRUE(std::holds_alternative<AnalyticsWire::Batch>(parsed));
    EXPECT_EQ(std::get<AnalyticsWire::Batch>(parsed).events.size(), 1u);
    // The same properties were accepted just above, so going one over the count is what gets this
    // event rejected.
    properties["one_more"] = 1;
    parsed = AnalyticsWire::ParseBatch(Body({GoodEvent(kIdB, {{"properties", properties}})}));
    ASSERT_TRUE(std::holds_alternative<AnalyticsWire::Batch>(parsed));
    EXPECT_EQ(std::get<AnalyticsWire::Batch>(parsed).rejected.size(), 1u);
}

TEST(AnalyticsWireTest, ABodyThatIsNotABatchIsRefusedWholeWithTheReason) {
    json hundredAndOne = json::array();
    for (int i = 0; i < 101; ++i)
        hundredAndOne.push_back(GoodEvent(kIdA));
    // The brackets balance, so this is valid JSON and depth is the only reason to refuse it at
    // that point. The nesting sits in a field the format does not know, which shows that ignored
    // fields are still held to the depth limit.
    std::string deep = R"({"device_id":"3f2a9c0e5b7d41e8a6c2f90d1b4e7a35","sent_at":1,"x":)" +
                       std::string(100000, '[') + std::string(100000, ']') + "}";
    // nlohmann writes object keys in sorted order, so this ends in "sent_at":5} and cutting two
    // characters leaves the last field without a value.
    const std::string good = Body({GoodEvent(kIdA)});
    struct Case {
        std::string body;
        const char* reason;
    };
    // The reason is a fragment of the expected message, and it also fixes which fault is named
    // when a body has several. The repeated "events" arrays are empty, yet the repetition is
    // reported, not the count. The 100000 open brackets are unclosed and deep, yet the answer is
    // that the body is not an object.
    const Case cases[] = {
        {"", "not valid JSON"},
        {good.substr(0, good.size() - 2), "not valid JSON"},  // cut short
        {good + "x", "not valid JSON"},
        {"[]", "not a JSON object"},
        {"17", "not a JSON object"},
        {"\"text\"", "not a JSON object"},
        {Body({GoodEvent(kIdA)}, "ABC"), "device_id"},
        {Body({GoodEvent(kIdA)}, 5), "device_id"},
        {Body({GoodEvent(kIdA)}, json::object()), "device_id"},
        {Body({GoodEvent(kIdA)}, nullptr), "device_id"},
        {json{{"device_id", std::string(32, 'd')}, {"events", json::array({GoodEvent(kIdA)})}}.dump(),
         "sent_at"},
        {json{{"device_id", std::string(32, 'd')},
              {"sent_at", "now"},
              {"events", json::array({GoodEvent(kIdA)})}}
             .dump(),
         "sent_at"},
        {json{{"device_id", std::string(32, 'd')}, {"sent_at", 1}}.dump(), "1 to 100"},
        {EventsBody(json::array()), "1 to 100"},
        {EventsBody(hundredAndOne), "1 to 100"},
        {EventsBody(json::object()), "events must be an array"},
        {EventsBody("all"), "events must be an array"},
        {EventsBody(json::array({1})), "must be a JSON object"},
        {EventsBody(json::array({json::array({1})})), "must be a JSON object"},
        {Body({GoodEvent(kIdA, {{"id", nullptr}})}), "id string"},
        {Body({GoodEvent(kIdA, {{"id", 12}})}), "id string"},
        {Body({GoodEvent(kIdA, {{"id", {{"x", 1}}}})}), "id string"},
        {R"({"device_id":"3f2a9c0e5b7d41e8a6c2f90d1b4e7a35","sent_at":1,"events":[],"events":[]})", "twice"},
        {deep, "nested"},
        {std::string(100000, '['), "not a JSON object"},
        {std::string("{\"device_id\":\"\xff\xfe\"}"), "not valid JSON"},
    };
    for (const auto& c : cases) {
        auto parsed = AnalyticsWire::ParseBatch(c.body);
        // Some bodies run to 200000 characters, so only the start is printed on failure.
        ASSERT_TRUE(std::holds_alternative<AnalyticsWire::BatchError>(parsed)) << c.body.substr(0, 200);
        EXPECT_NE(std::get<AnalyticsWire::BatchError>(parsed).message.find(c.reason), std::string::npos)
            << c.body.substr(0, 200) << " -> " << std::get<AnalyticsWire::BatchError>(parsed).message;
    }
}

TEST(AnalyticsWireTest, AnAcknowledgementReadsBackAsWritten) {
    // The rejected id holds a quote, so it must be escaped on the way out. It is also not a
    // well-formed id, and ParseAck still returns it, as it has to when the server reports ids it
    // refused for their form.
    AnalyticsWire::Ack ack{{kIdA, kIdB}, {"bad\"id"}};
    auto back = AnalyticsWire::ParseAck(AnalyticsWire::EncodeAck(ack));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->accepted, ack.accepted);
    EXPECT_EQ(back->rejected, ack.rejected);
    EXPECT_TRUE(AnalyticsWire::IsId(kIdA));
    EXPECT_FALSE(AnalyticsWire::IsId(std::string(32, 'F')));
}

// Trailing slashes are dropped, however many of the two shown there are, and a path already in the
// address is kept in front of /v1/events.
TEST(AnalyticsWireTest, EndpointIsTheServerAddressWithThePath) {
    EXPECT_EQ(AnalyticsWire::EndpointUrl("https://a.example"), "https://a.example/v1/events");
    EXPECT_EQ(AnalyticsWire::EndpointUrl("https://a.example//"), "https://a.example/v1/events");
    EXPECT_EQ(AnalyticsWire::EndpointUrl("http://127.0.0.1:8080/base"),
              "http://127.0.0.1:8080/base/v1/events");
}

}  // namespace
