#include "engine/content/BuildConfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "tests/engine/core/TempFolder.h"

namespace {

using engine::BuildConfig;

constexpr const char* kVariables[] = {"FIREBRIGADE_ANALYTICS_KEY", "FIREBRIGADE_ANALYTICS_URL",
                                      "FIREBRIGADE_AD_SDK_KEY", "FIREBRIGADE_AD_UNIT_INTERSTITIAL",
                                      "FIREBRIGADE_AD_UNIT_REWARDED"};

const std::string kSdkKey = "Ab-" + std::string(83, 'x');

class BuildConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kVariables)
            ::unsetenv(name);
    }
    void TearDown() override { SetUp(); }

    std::filesystem::path Write(const std::string& text) {
        auto path = folder.Path() / "config.json";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string Valid() const {
        return R"({"analytics":{"apiKey":"0123456789abcdef0123456789ABCDEF","serverUrl":"https://a.example"},
                   "ads":{"sdkKey":")" +
               kSdkKey +
               R"(","interstitialAdUnitId":"00000000000000a1","rewardedAdUnitId":"00000000000000b2"}})";
    }

    testing_support::TempFolder folder;
};

TEST_F(BuildConfigTest, ReadsEveryValueFromTheFile) {
    engine::LogCapture log;
    BuildConfig config = BuildConfig::Load(Write(Valid()));
    EXPECT_EQ(config.analyticsApiKey, "0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(config.analyticsServerUrl, "https://a.example");
    EXPECT_EQ(config.adSdkKey, kSdkKey);
    EXPECT_EQ(config.interstitialAdUnitId, "00000000000000a1");
    EXPECT_EQ(config.rewardedAdUnitId, "00000000000000b2");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(BuildConfigTest, EnvironmentReplacesTheFilesValues) {
    ::setenv("FIREBRIGADE_ANALYTICS_KEY", "ffffffffffffffffffffffffffffffff", 1);
    ::setenv("FIREBRIGADE_ANALYTICS_URL", "http://127.0.0.1:9", 1);
    ::setenv("FIREBRIGADE_AD_SDK_KEY", "", 1);  // empty means not set
    ::setenv("FIREBRIGADE_AD_UNIT_REWARDED", "1111111111111111", 1);
    BuildConfig config = BuildConfig::Load(Write(Valid()));
    EXPECT_EQ(config.analyticsApiKey, "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(config.analyticsServerUrl, "http://127.0.0.1:9");
    EXPECT_EQ(config.adSdkKey, kSdkKey);
    EXPECT_EQ(config.interstitialAdUnitId, "00000000000000a1");
    EXPECT_EQ(config.rewardedAdUnitId, "1111111111111111");
}

TEST_F(BuildConfigTest, ProblemsAreWarningsThatNameTheFieldButNotTheValue) {
    struct Case {
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        {"{",
         ": line 1, column 2: invalid JSON (syntax error while parsing object key - unexpected end of input"},
        {"[1, 2]", "not a JSON object"},
        {R"({"analytics":{"apiKey":"secret-but-short","serverUrl":"https://a"}})",
         "analytics.apiKey is not 32"},
        {R"({"analytics":{"apiKey":5}})", "analytics.apiKey must be a string"},
        {R"({"analytics":{}})", "analytics.serverUrl is missing"},
        {R"({"analytics":{"apiKey":"","serverUrl":"ftp://a","extra":1}})", "unknown field analytics.extra"},
        {R"({"analytcs":{}})", "unknown section \"analytcs\""},
        {R"({"ads":{"interstitialAdUnitId":"xyz"}})", "ads.interstitialAdUnitId is not 16 hexadecimal"},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        BuildConfig::Load(Write(c.text));
        EXPECT_TRUE(log.Contains(c.warning)) << c.text;
        EXPECT_FALSE(log.Contains("secret-but-short")) << c.text;
    }
    engine::LogCapture log;
    ::setenv("FIREBRIGADE_ANALYTICS_KEY", "not-hex", 1);
    BuildConfig::Load(Write(Valid()));
    EXPECT_TRUE(log.Contains("FIREBRIGADE_ANALYTICS_KEY is not 32 hexadecimal digits"));
    EXPECT_FALSE(log.Contains("not-hex"));
}

TEST_F(BuildConfigTest, AnAnalyticsAddressWithUserInformationIsDroppedNamingWhereItCameFrom) {
    struct Case {
        const char* where;
        bool environment;
        const char* address;
        std::string source;
    };
    const Case cases[] = {
        {"in the file", false, "http://user:s3cret@127.0.0.1:9", "config.json: analytics.serverUrl"},
        {"in the environment", true, "https://user:s3cret@a.example/v", "FIREBRIGADE_ANALYTICS_URL"},
        {"a name only", true, "https://s3cret@a.example", "FIREBRIGADE_ANALYTICS_URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ::unsetenv("FIREBRIGADE_ANALYTICS_URL");
        std::string text = Valid();
        if (c.environment)
            ::setenv("FIREBRIGADE_ANALYTICS_URL", c.address, 1);
        else
            text.replace(text.find("https://a.example"), std::string("https://a.example").size(), c.address);
        engine::LogCapture log;
        BuildConfig config = BuildConfig::Load(Write(text));
        EXPECT_EQ(config.analyticsServerUrl, "");
        EXPECT_TRUE(log.Contains(c.source +
                                 " holds user information (a name or password before an '@'), which "
                                 "would be sent and shown; it is not used"));
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;
        EXPECT_EQ(config.analyticsApiKey, "0123456789abcdef0123456789ABCDEF") << "the rest is read as before";
    }
}

TEST_F(BuildConfigTest, MissingFileLeavesValuesEmptyButEnvironmentStillCounts) {
    engine::LogCapture log;
    ::setenv("FIREBRIGADE_ANALYTICS_URL", "https://env.example", 1);
    BuildConfig config = BuildConfig::Load(folder.Path() / "absent.json");
    EXPECT_TRUE(
        log.Contains("absent.json: cannot open the file (there is no such file); the build's "
                     "configuration values are empty"));
    EXPECT_TRUE(config.analyticsApiKey.empty());
    EXPECT_EQ(config.analyticsServerUrl, "https://env.example");
}

TEST_F(BuildConfigTest, ShippedPlaceholdersHaveTheRightForm) {
    // The content folder defaults to the source tree's.
    engine::LogCapture log;
    BuildConfig config = BuildConfig::Load();
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;
    EXPECT_FALSE(config.analyticsApiKey.empty());
    EXPECT_TRUE(config.analyticsServerUrl.starts_with("https://"));
    EXPECT_FALSE(config.adSdkKey.empty());
    EXPECT_FALSE(config.interstitialAdUnitId.empty());
    EXPECT_FALSE(config.rewardedAdUnitId.empty());
}

}  // namespace
