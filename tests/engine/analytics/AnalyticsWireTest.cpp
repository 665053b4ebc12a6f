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
    EXPECT_EQ(line.find('\n'), std::string::npos);
    json parsed = json::parse(line);
    EXPECT_EQ(parsed["id"], "id-1");
    EXPECT_EQ(parsed["name"], "level_started");
    EXPECT_EQ(parsed["time"], 1700000000123);
    EXPECT_EQ(parsed["session_id"], "session-9");
    EXPECT_EQ(parsed["seq"], 4);
    EXPECT_TRUE(parsed["properties"]["levelID"].is_number_integer());
    EXPECT_EQ(parsed["properties"]["levelID"], 3);
    EXPECT_EQ(parsed["properties"]["customId"], "device");
    EXPECT_EQ(AnalyticsWire::EventId(line), "id-1");
}

TEST(AnalyticsWireTest, TextThatIsNotUtf8IsReplacedNotRefused) {
    AnalyticsWire::Event event{
        "id", std::string("bad\xff\xfe name"), 0, "s", 1, {{"k\xc3", std::string("line\nbreak \x80")}}};
    std::string line = AnalyticsWire::EncodeEvent(event);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(json::accept(line));
    EXPECT_EQ(AnalyticsWire::EventId(line), "id");
}

TEST(AnalyticsWireTest, OnlyLinesThisClientWroteHaveAnId) {
    for (const char* line :
         {"", "{", "[]", "42", R"({"name":"x"})", R"({"id":"","name":"x"})", R"({"id":7,"name":"x"})",
          R"({"id":"a"})", R"({"id":"a","name":3})", R"({"id":"a","name":"x"} trailing)"})
        EXPECT_FALSE(AnalyticsWire::EventId(line).has_value()) << line;
}

TEST(AnalyticsWireTest, BatchBodyIsValidJsonHoldingTheLinesInOrder) {
    std::string a = AnalyticsWire::EncodeEvent({"a", "one", 1, "s", 1, {}});
    std::string b = AnalyticsWire::EncodeEvent({"b", "two", 2, "s", 2, {{"n", 5}}});
    json body = json::parse(AnalyticsWire::EncodeBatch("dev\"ice", 99, {a, b}));
    EXPECT_EQ(body["device_id"], "dev\"ice");
    EXPECT_EQ(body["sent_at"], 99);
    ASSERT_EQ(body["events"].size(), 2u);
    EXPECT_EQ(body["events"][0]["id"], "a");
    EXPECT_EQ(body["events"][1]["properties"]["n"], 5);
}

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
        if (!ack) continue;
        EXPECT_EQ(ack->accepted.size(), c.accepted) << c.body;
        EXPECT_EQ(ack->rejected.size(), c.rejected) << c.body;
    }
}

TEST(AnalyticsWireTest, EndpointIsTheServerAddressWithThePath) {
    EXPECT_EQ(AnalyticsWire::EndpointUrl("https://a.example"), "https://a.example/v1/events");
    EXPECT_EQ(AnalyticsWire::EndpointUrl("https://a.example//"), "https://a.example/v1/events");
    EXPECT_EQ(AnalyticsWire::EndpointUrl("http://127.0.0.1:8080/base"),
              "http://127.0.0.1:8080/base/v1/events");
}

}  // namespace
