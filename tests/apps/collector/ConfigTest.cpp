// The collector's settings and keys: what a configuration may hold, and that a key is matched exactly
// and never shown.

#include <gtest/gtest.h>

#include <fstream>

#include "apps/collector/ApiKeys.h"
#include "apps/collector/CollectorConfig.h"
#include "apps/collector/HttpListener.h"
#include "tests/apps/collector/CollectorProcess.h"

namespace {

using namespace collector;

const std::string kSecret = "5ca1ab1e5ca1ab1e5ca1ab1e5ca1ab1e";

TEST(ConfigTest, AFileIsUsedOnlyWhenEveryFieldIsUsable) {
    collector_testing::TemporaryFolder folder("fb-collector-config");
    const std::string file = (folder.Path() / "collector.json").string();
    struct Case {
        std::string text;
        const char* error;  // nullptr: usable
    };
    const std::string key = R"({"name":"game","key":")" + kSecret + R"("})";
    const Case cases[] = {
        {R"({"keys":[)" + key +
             R"(],"listen":"0.0.0.0:8443","database":"postgresql://fb@db/ev",)"
             R"("allowed_origins":["https://play.example","http://127.0.0.1:8080"],"max_body_bytes":65536,)"
             R"("request_timeout_ms":2000,"keep_alive_timeout_ms":0,"workers":8,"database_connections":2})",
         nullptr},
        {R"({"keys":[)" + key + "]}", nullptr},
        {"{", "not valid JSON"},
        {"[]", "one JSON object"},
        {R"({"keys":[)" + key + R"(],"lisen":"x"})", "lisen: not a setting"},
        {R"({"keys":{"game":")" + kSecret + R"("}})", "keys: must be a list"},
        {R"({"keys":[{"name":"game"}]})", "keys[0]: must be an object"},
        {R"({"keys":[{"name":"game","key":5}]})", "keys[0].key: must be a string"},
        {R"({"keys":[{"name":"game","key":"short"}]})", "16 to 256 printable"},
        {R"({"keys":[{"name":"game","key":"5ca1ab1e5ca1ab1e 5ca1ab1e5ca1ab1e"}]})", "16 to 256 printable"},
        {R"({"keys":[{"name":"game","key":"5ca1ab1e5ca1ab1e\u00075ca1ab1e5ca1ab1e"}]})",
         "16 to 256 printable"},
        {R"({"keys":[)" + key + "," + key + "]}", "given twice"},
        {R"({"keys":[{"name":"","key":")" + kSecret + R"("}]})", "1 to 64 characters"},
        {R"({"keys":[]})", "no API keys"},
        {R"({"keys":[)" + key + R"(],"allowed_origins":["https://play.example/"]})", "allowed_origins"},
        {R"({"keys":[)" + key + R"(],"allowed_origins":["play.example"]})", "allowed_origins"},
        {R"({"keys":[)" + key + R"(],"workers":0})", "workers: must be a whole number from 1"},
        {R"({"keys":[)" + key + R"(],"max_body_bytes":1.5})", "max_body_bytes: must be a whole number"},
        {R"({"keys":[)" + key + R"(],"tls_certificate":"cert.pem"})", "go together"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(file) << c.text;
        try {
            CollectorConfig config = CollectorConfig::Load(file);
            config.Check();
            EXPECT_EQ(c.error, nullptr) << "accepted";
        } catch (const ConfigError& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find(kSecret), std::string::npos) << "a key in a message";
            EXPECT_EQ(std::string(error.what()).find("5ca1ab1e5ca1ab1e"), std::string::npos);
        }
    }
    EXPECT_THROW(CollectorConfig::Load(folder.Path() / "missing.json"), ConfigError);
    EXPECT_THROW(CollectorConfig::Load(folder.Path()), ConfigError) << "a folder";
}

TEST(ConfigTest, KeysFromTheEnvironmentAreNamedOrNumbered) {
    CollectorConfig config;
    config.AddKeys("web=" + kSecret + ",," + std::string(20, 'z'), "env");
    ASSERT_EQ(config.keys.size(), 2u);
    EXPECT_EQ(config.keys[0].name, "web");
    EXPECT_EQ(config.keys[0].key, kSecret);
    EXPECT_EQ(config.keys[1].name, "env-2");
    EXPECT_NO_THROW(config.Check());
}

TEST(ConfigTest, AKeyMatchesOnlyItselfWhole) {
    ApiKeys keys({{"game", kSecret}, {"web", std::string(40, 'w')}});
    EXPECT_EQ(keys.Match(kSecret), "game");
    EXPECT_EQ(keys.Match(std::string(40, 'w')), "web");
    for (const std::string& wrong :
         {std::string(), kSecret.substr(0, 31), kSecret + "0", kSecret + std::string(1, '\0'),
          std::string(32, '5'), std::string("5CA1AB1E5CA1AB1E5CA1AB1E5CA1AB1E"),
          std::string(40, 'w').substr(1), kSecret.substr(0, 16)})
        EXPECT_FALSE(keys.Match(wrong).has_value()) << wrong;
}

TEST(ConfigTest, ListenAddressesAreSplitOrRefused) {
    EXPECT_EQ(HttpListener::SplitAddress("127.0.0.1:8080"), std::make_pair(std::string("127.0.0.1"), 8080));
    EXPECT_EQ(HttpListener::SplitAddress(":0"), std::make_pair(std::string("0.0.0.0"), 0));
    EXPECT_EQ(HttpListener::SplitAddress("[::1]:443"), std::make_pair(std::string("::1"), 443));
    for (const char* bad : {"8080", "host:", "host:http", "host:65536", "[::1]443", "[::1"})
        EXPECT_THROW(HttpListener::SplitAddress(bad), std::runtime_error) << bad;
}

}  // namespace
