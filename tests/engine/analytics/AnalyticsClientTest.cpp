// The client against a local server on 127.0.0.1: delivery, order, retries, runs without network,
// crashes, the queue bound and what reaches the log.
#include "engine/analytics/AnalyticsClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "engine/analytics/AnalyticsTransport.h"
#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "tests/engine/analytics/TestCollector.h"
#include "tests/engine/core/TempFolder.h"

namespace {

using engine::AnalyticsClient;
using testing_support::TestCollector;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Thirty-two hexadecimal digits, the form the client accepts. The same sixteen digits appear
// twice, so the log tests can search for one half and find a partly printed key too.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// Retries start 10 ms apart and are capped at 50 ms, so a test that forces a failure is through
// its second request long before its five-second Flush limit.
AnalyticsClient::Options FastOptions() {
    AnalyticsClient::Options options;
    options.connectTimeout = 1s;
    options.requestTimeout = 2s;
    options.retryInitialDelay = 10ms;
    options.retryMaxDelay = 50ms;
    return options;
}

// An address where nothing listens: a collector that has been stopped.
std::string DeadUrl() {
    // The collector runs briefly so that the address has a real port, and the URL is read before
    // Stop closes it.
    TestCollector gone;
    std::string url = gone.Url();
    gone.Stop();
    return url;
}

// Ids in batch order, so two requests can be compared for the same events in the same sequence.
std::vector<std::string> IdsOf(const nlohmann::json& body) {
    std::vector<std::string> ids;
    for (const auto& event : body["events"])
        ids.push_back(event["id"]);
    return ids;
}

class AnalyticsClientTest : public ::testing::Test {
  protected:
    // Queue and device id are kept under the data folder. A folder per test lets clients within
    // one test inherit from each other, as successive runs of a game do, without reaching other
    // tests.
    void SetUp() override { engine::Application::SetDataFolder(folder.Path()); }

    // A client on the shared data folder, pointed at `url` and started.
    std::unique_ptr<AnalyticsClient> Start(const std::string& url,
                                           AnalyticsClient::Options options = FastOptions()) {
        // On return the client may already be sending what an earlier client left in the folder.
        auto client = std::make_unique<AnalyticsClient>(options);
        client->SetServerUrl(url);
        client->Initialize(kKey);
        return client;
    }

    // A member, so it outlives the clients created in a test body and is still there when their
    // destructors run.
    testing_support::TempFolder folder;
};

TEST_F(AnalyticsClientTest, EventsArriveInOrderWithPropertiesSessionAndKeyHeader) {
    TestCollector server;
    AnalyticsClient client(FastOptions());
    client.SetServerUrl(server.Url());
    // Set before Initialize, so that the session's begin event is the first in the queue, ahead of
    // the three logged here.
    client.SetSessionTracking(true);
    client.Initialize(kKey);
    client.LogEvent("level_started", {{"levelID", 3}});
    client.LogEvent("session_start", {{"sessionCount", 1}, {"customId", client.DeviceId()}});
    client.LogEvent("tutorial_started");
    std::string session = client.SessionId();
    std::string device = client.DeviceId();
    ASSERT_TRUE(client.Shutdown(5s));

    EXPECT_EQ(server.EventNames(),
              (std::vector<std::string>{"client_session_begin", "level_started", "session_start",
                                        "tutorial_started", "client_session_end"}));
    auto events = server.Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1]["properties"], (nlohmann::json{{"levelID", 3}}));
    EXPECT_EQ(events[2]["properties"], (nlohmann::json{{"sessionCount", 1}, {"customId", device}}));
    // An event logged without properties carries an empty object, not null.
    EXPECT_EQ(events[3]["properties"], nlohmann::json::object());
    std::set<std::string> ids;
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["session_id"], session);
        // Numbering starts at 1 and includes the client's own session events: client_session_begin
        // is 1 and level_started 2.
        EXPECT_EQ(events[i]["seq"], i + 1);
        ids.insert(events[i]["id"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), events.size());
    for (const auto& request : server.Requests()) {
        EXPECT_EQ(request.apiKey, kKey);
        EXPECT_EQ(request.contentType, "application/json");
        EXPECT_EQ(request.body["device_id"], device);
    }
    EXPECT_EQ(client.PendingEvents(), 0u);
}

TEST_F(AnalyticsClientTest, EventsWaitThroughARunWithoutServerAndGoOutOnTheNext) {
    std::string device;
    {
        // The inner block destroys this client before the next one opens the same folder, standing
        // in for the end of a run.
        auto offline = Start(DeadUrl());
        for (int level = 1; level <= 3; ++level)
            offline->LogEvent("level_started", {{"levelID", level}});
        // Failed attempts take nothing from the queue: Flush reports false once its 200 ms are
        // over and all three events are still pending.
        EXPECT_FALSE(offline->Flush(200ms));
        EXPECT_EQ(offline->PendingEvents(), 3u);
        device = offline->DeviceId();
        EXPECT_FALSE(offline->Shutdown(50ms));
    }
    TestCollector server;
    auto online = Start(server.Url());
    online->LogEvent("level_started", {{"levelID", 4}});
    ASSERT_TRUE(online->Flush(5s));
    auto events = server.Events();
    ASSERT_EQ(events.size(), 4u);
    // Levels 1 to 3 come from the first run and 4 from the second, so index i must hold level i +
    // 1. One receipt each means that nothing was sent twice.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i]["properties"]["levelID"], i + 1);
        EXPECT_EQ(server.Receipts(events[i]["id"]), 1);
    }
    EXPECT_EQ(online->DeviceId(), device);
    // An event keeps the session it was logged in, even when a later run sends it; the device id
    // is shared by both runs.
    EXPECT_NE(events[0]["session_id"], events[3]["session_id"]);
}

TEST_F(AnalyticsClientTest, ServerErrorGetsTheSameBatchAgainAndTheServerKeepsOneCopy) {
    TestCollector server;
    server.FailNext(1, 500);
    AnalyticsClient client(FastOptions());
    // Logged before the client has an address or a key, so all three are waiting when sending
    // begins and leave in one batch.
    client.LogEvent("a");
    client.LogEvent("b");
    client.LogEvent("c");
    client.SetServerUrl(server.Url());
    client.Initialize(kKey);
    ASSERT_TRUE(client.Flush(5s));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(IdsOf(requests[0].body), IdsOf(requests[1].body));
    // The collector counts a receipt for each arrival, including the request it answered with 500,
    // but lists an event once by its id. Hence two receipts for each event and three names.
    EXPECT_EQ(server.EventNames(), (std::vector<std::string>{"a", "b", "c"}));
    for (const auto& id : IdsOf(requests[0].body))
        EXPECT_EQ(server.Receipts(id), 2);
}

TEST_F(AnalyticsClientTest, OnlyAcknowledgedEventsLeaveTheQueue) {
    TestCollector server;
    // The first answer acknowledges a alone, so the second request must carry exactly b and c,
    // with the ids they had before.
    server.AcknowledgeOnlyFirst(1);
    AnalyticsClient client(FastOptions());
    for (const char* name : {"a", "b", "c"})
        client.LogEvent(name);
    client.SetServerUrl(server.Url());
    client.Initialize(kKey);
    ASSERT_TRUE(client.Flush(5s));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    auto first = IdsOf(requests[0].body);
    EXPECT_EQ(IdsOf(requests[1].body), (std::vector<std::string>{first[1], first[2]}));
    EXPECT_EQ(server.EventNames(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(AnalyticsClientTest, RejectedEventsAreDroppedCountedAndLogged) {
    engine::LogCapture log;
    TestCollector server;
    server.RejectNext();
    auto client = Start(server.Url());
    client->LogEvent("malformed_for_the_server");
    // Flush succeeds because a rejected event leaves the queue as well: it is counted as dropped
    // and not sent again.
    ASSERT_TRUE(client->Flush(5s));
    EXPECT_EQ(client->DroppedEvents(), 1u);
    EXPECT_TRUE(server.Events().empty());
    client->Shutdown(1s);
    EXPECT_TRUE(log.Contains("rejected"));
}

TEST_F(AnalyticsClientTest, FullQueueDropsNewEventsCountsThemAndLogsOnce) {
    engine::LogCapture log;
    auto options = FastOptions();
    // Of five events, 1 to 3 fill the queue and 4 and 5 are turned away, which gives three pending
    // and two dropped.
    options.maxQueuedEvents = 3;
    {
        // This client is never initialised. Its events are queued all the same, and the next
        // client on the folder finds them.
        AnalyticsClient client(options);
        for (int i = 1; i <= 5; ++i)
            client.LogEvent("e", {{"n", i}});
        EXPECT_EQ(client.PendingEvents(), 3u);
        EXPECT_EQ(client.DroppedEvents(), 2u);
    }
    int warnings = 0;
    // The condition is a bool added to an int, so each matching line counts 1. Two drops must give
    // a single warning.
    for (const auto& line : log.Lines())
        warnings +=
            line.level == engine::LogLevel::Warning && line.text.find("queue is full") != std::string::npos;
    EXPECT_EQ(warnings, 1);

    TestCollector server;
    auto client = Start(server.Url(), options);
    ASSERT_TRUE(client->Flush(5s));
    auto events = server.Events();
    ASSERT_EQ(events.size(), 3u);
    // The last event delivered is number 3: a full queue keeps the oldest events and refuses the
    // new ones.
    EXPECT_EQ(events[2]["properties"]["n"], 3);
    client->Shutdown(1s);
}

TEST_F(AnalyticsClientTest, KeyNeverReachesTheLog) {
    engine::LogCapture log;
    TestCollector server;
    // The forced failure makes the client log its error path too, where request details are most
    // likely to be written.
    server.FailNext(1, 503);
    AnalyticsClient client(FastOptions());
    client.SetLogging(true);
    client.SetSessionTracking(true);
    client.SetServerUrl(server.Url());
    client.Initialize(kKey);
    client.LogEvent("a");
    ASSERT_TRUE(client.Shutdown(5s));
    // With an empty log the loop below would pass without checking anything.
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_TRUE(log.Contains(AnalyticsClient::MaskKey(kKey)));
    EXPECT_TRUE(log.Contains("HTTP 503"));
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.text.find("0123456789abcdef"), std::string::npos) << line.text;
    EXPECT_EQ(AnalyticsClient::MaskKey(kKey), "****cdef");
    // A key this short is masked completely, since its last four characters would give most of it
    // away.
    EXPECT_EQ(AnalyticsClient::MaskKey("short"), "****");
}

TEST_F(AnalyticsClientTest, PlainHttpGoesOnlyToLoopback) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The host is compared as a whole, so 127.0.0.1.example.com is not loopback although it begins
    // like it. Scheme and host ignore case. An @ matters only before the host ends; in a path or
    // query it is plain text.
    const Case cases[] = {
        {"https://analytics.example.com", true},
        {"HTTPS://analytics.example.com/x", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:1", true},
        {"http://[::1]:80", true},
        {"http://example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://192.0.2.1", false},
        {"ftp://127.0.0.1", false},
        {"https://analytics.invalid", false},  // the shipped placeholder: never contacted
        {"https://a.b.INVALID/x", false},
        {"not a url", false},
        {"", false},
        // The host goes into a header: nothing that could start another header.
        {"https://analytics.example.com/\r\nX-Injected: 1", false},
        {"https://analytics.example.com/a b", false},
        {"https://analytics.example.com/\x7f", false},
        // A name or password would go out as an authorization header: never.
        {"http://user:pw@127.0.0.1", false},
        {"https://user@analytics.example.com", false},
        {"https://:pw@analytics.example.com/v", false},
        {"https://@analytics.example.com", false},
        {"https://analytics.example.com/path@not-a-user", true},
        {"https://analytics.example.com?to=a@b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::AnalyticsTransport::IsAllowedUrl(c.url), c.allowed) << c.url;
}

// Every case works on the same data folder, so each must end with an empty queue for the next to
// find exactly its own two events pending.
TEST_F(AnalyticsClientTest, WithoutAUsableAddressItSaysSoOnceAndMakesNoAttempts) {
    struct Case {
        const char* url;
        const char* message;
    };
    const Case cases[] = {
        {"https://analytics.invalid",
         "Analytics: no server address is configured (\"https://analytics.invalid\" is the placeholder, "
         "never "
         "contacted); events stay queued until one is"},
        {"", "Analytics: no server address is configured; events stay queued until one is"},
        {"http://192.0.2.1:9",
         "Analytics: the server address \"http://192.0.2.1:9\" is not used (it must be https, or plain http "
         "to loopback); events stay queued until another is configured"},
        {"https://a.example.com/\nX-Injected: 1",
         "Analytics: the server address \"https://a.example.com/?X-Injected: 1\" is not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        engine::LogCapture log;
        TestCollector server;
        AnalyticsClient client(FastOptions());
        client.SetLogging(true);
        client.SetServerUrl(c.url);
        client.Initialize(kKey);
        client.LogEvent("a");
        EXPECT_FALSE(client.Flush(100ms));
        client.LogEvent("b");
        // The second event and Flush give the client another occasion to warn; the count below
        // shows that it stays at one warning.
        EXPECT_FALSE(client.Flush(100ms));
        EXPECT_EQ(client.PendingEvents(), 2u);
        std::vector<std::string> warnings;
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.text.find("attempt"), std::string::npos) << line.text;  // nothing failed
            if (line.level == engine::LogLevel::Warning) warnings.push_back(line.text);
        }
        // Asserted, not just expected, because warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1u);
        // Only the beginning is compared, so the table may leave off the end of a long message. In
        // the last case the line break of the address appears in the log as a question mark, which
        // keeps the message on one line.
        EXPECT_EQ(warnings[0].substr(0, std::string(c.message).size()), c.message);
        // Given an address, the waiting events go out without another Initialize.
        client.SetServerUrl(server.Url());
        EXPECT_TRUE(client.Flush(5s));
        EXPECT_EQ(server.EventNames(), (std::vector<std::string>{"a", "b"}));
        client.Shutdown(0ms);
    }
}

TEST_F(AnalyticsClientTest, AnAddressWithUserInformationIsNeitherUsedNorShown) {
    TestCollector server;
    const std::string host = server.Url().substr(std::string("http://").size());
    for (const std::string& userInfo : {std::string("user:pw@"), std::string("user@"), std::string(":pw@")}) {
        SCOPED_TRACE(userInfo);
        engine::LogCapture log;
        AnalyticsClient client(FastOptions());
        client.SetLogging(true);
        client.SetServerUrl("http://" + userInfo + host);
        client.Initialize(kKey);
        client.LogEvent("a");
        EXPECT_FALSE(client.Flush(200ms));
        // At least one, because nothing is delivered in this test: the second round finds the
        // first round's event still in the folder.
        EXPECT_GE(client.PendingEvents(), 1u) << "kept on disk";
        EXPECT_EQ(
            log.Count("Analytics: the server address holds user information (a name or password before an "
                      "'@'), so it is not used and not shown; events stay queued until another is "
                      "configured"),
            1);
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.text.find(userInfo), std::string::npos) << line.text;
            // Even the host is kept out of the log, not just the name and password.
            EXPECT_EQ(line.text.find(host), std::string::npos) << line.text;
        }
        client.Shutdown(0ms);
    }
    EXPECT_TRUE(server.EventNames().empty()) << "nothing reached the server";
}

TEST_F(AnalyticsClientTest, AKeyNotOfTheDocumentedFormIsNeverSent) {
    const char* cases[] = {
        "0123456789abcdef0123456789abcdef\r\nX-Injected: yes",  // would add a header of its own
        "0123456789abcdef\r\n0123456789abcd",                   // 32 characters, two of them a line break
        "0123456789abcdef0123456789abcde",                      // 31 digits
        "0123456789abcdef0123456789abcdef0",                    // 33 digits
        "0123456789abcdef0123456789abcdeg",                     // not hexadecimal
        "0123456789abcdef 123456789abcdef",
    };
    // Each round ends by delivering its event with a valid key, so the next round starts with an
    // empty queue and can expect exactly one pending event.
    for (const char* key : cases) {
        SCOPED_TRACE(key);
        engine::LogCapture log;
        TestCollector server;
        AnalyticsClient client(FastOptions());
        client.SetServerUrl(server.Url());
        client.Initialize(key);
        client.LogEvent("a");
        EXPECT_FALSE(client.IsInitialized());
        EXPECT_FALSE(client.Flush(100ms));
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_EQ(client.PendingEvents(), 1u);
        EXPECT_TRUE(log.Contains("the API key is not 32 hexadecimal digits, so it is never sent"));
        // Searching for half of the key also catches a message that quotes only part of it.
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find("0123456789abcdef"), std::string::npos) << line.text;
        // The refused key does not use up the client: the same object can be initialised again,
        // and the event logged in between is sent.
        client.Initialize(kKey);  // events stayed queued
        EXPECT_TRUE(client.Flush(5s));
        EXPECT_EQ(server.EventNames(), (std::vector<std::string>{"a"}));
        client.Shutdown(0ms);
    }
}

// Calls the transport directly, so its own checks are tested without the client's in front. The
// first three cases pair a working address with a bad key, the last two a good key with a bad
// address.
TEST(AnalyticsTransportTest, NothingAHeaderCannotCarryIsSent) {
    TestCollector server;
    engine::AnalyticsTransport transport(1s, 2s);
    std::atomic<bool> abort{false};
    const std::pair<std::string, std::string> cases[] = {
        {server.Url(), "abc\r\nX-Injected: 1"},      {server.Url(), "abc def"},           {server.Url(), ""},
        {server.Url() + "/\r\nX-Injected: 1", kKey}, {"https://analytics.invalid", kKey},
    };
    for (const auto& [url, key] : cases) {
        SCOPED_TRACE(url + " " + key);
        const auto result = transport.Post(url + "/v1/events", key, "{}", abort);
        // Status 0 stands for no HTTP answer at all, so it cannot be confused with a server's
        // refusal.
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.error.find("nothing was sent"), std::string::npos) << result.error;
    }
    EXPECT_TRUE(server.Requests().empty());
    // The counterpart: the same transport with a valid address and key does reach the server.
    // Without it, a transport that never sent anything would pass the loop above.
    EXPECT_NE(transport.Post(server.Url() + "/v1/events", kKey, "{}", abort).status, 0);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(AnalyticsClientTest, WithoutKeyNothingIsSentAndEventsStay) {
    engine::LogCapture log;
    TestCollector server;
    AnalyticsClient client(FastOptions());
    client.SetServerUrl(server.Url());
    client.Initialize("");
    client.LogEvent("a");
    EXPECT_FALSE(client.IsInitialized());
    EXPECT_FALSE(client.Flush(100ms));
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(log.Contains("no API key"));
    // A later Initialize with a key is enough; the event logged without one has waited in the
    // queue.
    client.Initialize(kKey);
    EXPECT_TRUE(client.Flush(5s));
    EXPECT_EQ(server.EventNames(), (std::vector<std::string>{"a"}));
}

TEST_F(AnalyticsClientTest, EventsLoggedBeforeAKillAreSentByTheNextRun) {
    // Nothing listens here, so the killed process cannot have delivered its events itself.
    std::string dead = DeadUrl();
    // The block runs in a child process. SIGKILL lets no destructor or exit handler run, so an
    // event must already be on disk when LogEvent returns. The parent uses the same folder and
    // plays the next run.
    EXPECT_EXIT(
        {
            AnalyticsClient client(FastOptions());
            client.SetServerUrl(dead);
            client.Initialize(kKey);
            client.LogEvent("before_kill", {{"n", 1}});
            client.LogEvent("before_kill", {{"n", 2}});
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    TestCollector server;
    auto client = Start(server.Url());
    ASSERT_TRUE(client->Flush(5s));
    auto events = server.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["properties"]["n"], 1);
    EXPECT_EQ(events[1]["properties"]["n"], 2);
}

TEST_F(AnalyticsClientTest, DefaultClientLeftRunningAtExitRecordsTheSessionEnd) {
    std::string dead = DeadUrl();
    // std::exit destroys static objects but not local ones, and nobody calls Shutdown here, so the
    // session end has to be recorded during the exit itself. The default instance is used in the
    // child alone and leaves the parent's untouched.
    EXPECT_EXIT(
        {
            auto& client = AnalyticsClient::DefaultInstance();
            client.SetServerUrl(dead);
            client.SetLogging(true);
            client.SetSessionTracking(true);
            client.Initialize(kKey);
            client.LogEvent("last_before_exit");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    TestCollector server;
    // Session tracking is off for this client, so the begin and end events that arrive can only be
    // the child's.
    auto client = Start(server.Url());
    ASSERT_TRUE(client->Flush(5s));
    EXPECT_EQ(server.EventNames(),
              (std::vector<std::string>{"client_session_begin", "last_before_exit", "client_session_end"}));
}

TEST_F(AnalyticsClientTest, DeviceIdIsMadeOnceAndADamagedOneIsReplaced) {
    std::string first;
    {
        // The id is available without Initialize and is stored as soon as it is first made.
        AnalyticsClient client(FastOptions());
        first = client.DeviceId();
    }
    fs::path stored = folder.Path() / "analytics" / "device-id";
    EXPECT_TRUE(fs::exists(stored));
    {
        AnalyticsClient client(FastOptions());
        EXPECT_EQ(client.DeviceId(), first);
    }
    // Text that is not an id stands for a damaged file. The temporary stream closes at once, so
    // the next client reads the new content.
    std::ofstream(stored, std::ios::trunc) << "not an id";
    engine::LogCapture log;
    AnalyticsClient client(FastOptions());
    std::string replaced = client.DeviceId();
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced.size(), 32u);
    EXPECT_TRUE(log.Contains("device id"));
}

TEST_F(AnalyticsClientTest, DeviceIdWriteStoppedBeforeTheRenameLeavesTheOldFile) {
    const fs::path stored = folder.Path() / "analytics" / "device-id";
    fs::create_directories(stored.parent_path());
    std::ofstream(stored) << "damaged";
    // Stops the write at the moment when device-id.tmp would take the place of device-id; every
    // other step and file gets 0 and goes on.
    engine::DurableFile::SetFaultHook([](engine::DurableFile::Step step, const fs::path& file) {
        return step == engine::DurableFile::Step::Replace && file.filename() == "device-id.tmp"
                   ? engine::DurableFile::kStopHere
                   : 0;
    });
    std::string made;
    {
        engine::LogCapture log;
        AnalyticsClient client(FastOptions());
        // An id is returned although storing it was cut short, so this run can still use it.
        made = client.DeviceId();
    }
    // The hook applies to the whole process, so it is removed before the next client writes and
    // before other tests run.
    engine::DurableFile::SetFaultHook({});
    auto text = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Either the old file or the new one, never half of either.
    EXPECT_EQ(text(stored), "damaged");
    // The temporary file was already complete, final newline included, when the write stopped. The
    // += works on a copy, so stored keeps its value.
    EXPECT_EQ(text(fs::path(stored) += ".tmp"), made + "\n");

    AnalyticsClient next(FastOptions());
    const std::string id = next.DeviceId();
    // The id is not compared with made: that one never reached the real file, and this client
    // found only the damaged text there.
    EXPECT_EQ(text(stored), id + "\n");
    EXPECT_FALSE(fs::exists(fs::path(stored) += ".tmp"));
}

// ---- the sender pumped from the frame (the browser build's): the same queue, batches,
// acknowledgements and retries, driven by Pump() instead of a thread.

AnalyticsClient::Options FrameOptions() {
    // The same timings as the threaded tests, so only the way of sending differs.
    AnalyticsClient::Options options = FastOptions();
    options.sender = AnalyticsClient::Sender::Frame;
    return options;
}

// Pumps as a frame loop would (a frame every millisecond) until `done` or two seconds have passed.
template <class Done>
bool PumpUntil(AnalyticsClient& client, Done done) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    // The condition is checked before the first pump and after each one, ahead of the deadline, so
    // a success in the last frame still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        client.Pump();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST_F(AnalyticsClientTest, AFramePumpedSenderDeliversAsTheThreadDoes) {
    enum class Script { Plain, ServerError, FirstOnly };
    struct Case {
        const char* what;
        Script script;
        std::size_t requests;
        // In the order a, b, c. When only a is acknowledged, b and c travel twice, which gives 1,
        // 2, 2.
        std::vector<int> receipts;  // how often each event reached the server
    };
    const Case cases[] = {
        {"all acknowledged at once", Script::Plain, 1, {1, 1, 1}},
        {"a server error: the same batch again", Script::ServerError, 2, {2, 2, 2}},
        {"one acknowledged: the rest again", Script::FirstOnly, 2, {1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, replacing the one from SetUp, so no case inherits queued events.
        // It is declared before the client and therefore outlives it.
        testing_support::TempFolder data;
        engine::Application::SetDataFolder(data.Path());
        TestCollector server;
        if (c.script == Script::ServerError) server.FailNext(1, 500);
        if (c.script == Script::FirstOnly) server.AcknowledgeOnlyFirst(1);
        AnalyticsClient client(FrameOptions());
        client.SetServerUrl(server.Url());
        client.Initialize(kKey);
        for (const char* name : {"a", "b", "c"})
            client.LogEvent(name);
        // Nothing goes out between frames: no thread of the client's own sends.
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(server.Requests().empty());
        ASSERT_TRUE(PumpUntil(client, [&] { return client.PendingEvents() == 0; }));
        EXPECT_EQ(server.Requests().size(), c.requests);
        EXPECT_EQ(server.EventNames(), (std::vector<std::string>{"a", "b", "c"}));
        std::vector<int> receipts;
        for (const auto& event : server.Events())
            receipts.push_back(server.Receipts(event["id"]));
        EXPECT_EQ(receipts, c.receipts);
        // With an empty queue there is nothing to wait for, so even a limit of zero succeeds.
        EXPECT_TRUE(client.Shutdown(0ms));
    }
}

TEST_F(AnalyticsClientTest, AFramePumpedFlushSendsAtOnceWithoutWaitingOutTheRetryDelay) {
    TestCollector server;
    server.FailNext(1, 503);
    AnalyticsClient::Options options = FrameOptions();
    // Far beyond the two seconds PumpUntil allows, so a second request within the test can only
    // come from Flush.
    options.retryInitialDelay = std::chrono::hours(1);
    options.retryMaxDelay = std::chrono::hours(1);
    AnalyticsClient client(options);
    client.SetServerUrl(server.Url());
    client.Initialize(kKey);
    client.LogEvent("a");
    // This waits until the request has arrived at the server; the client may not have seen the 503
    // yet, which is why more frames are pumped below.
    ASSERT_TRUE(PumpUntil(client, [&] { return server.Requests().size() == 1; }));
    // The failure's answer is taken up; the next attempt would be an hour away.
    for (int frame = 0; frame < 50; ++frame) {
        client.Pump();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(client.Flush(0ms));  // cannot wait: it only starts the request
    // Flush has started the request, and these pumps take up its answer and empty the queue.
    ASSERT_TRUE(PumpUntil(client, [&] { return client.PendingEvents() == 0; }));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(AnalyticsClientTest, AFramePumpedClientShutDownMidRequestLeavesItsEventsForTheNextRun) {
    TestCollector server;
    {
        AnalyticsClient client(FrameOptions());
        client.SetServerUrl(server.Url());
        client.Initialize(kKey);
        client.LogEvent("a");
        client.LogEvent("b");
        client.Pump();  // the request starts, and nobody waits for its answer
        // False, because no answer has been taken up and both events are still queued. An event
        // leaves the queue on the server's word, not when it is sent.
        EXPECT_FALSE(client.Shutdown(0ms));
    }
    AnalyticsClient next(FrameOptions());
    next.SetServerUrl(server.Url());
    next.Initialize(kKey);
    // Both events come back from disk. Should the interrupted request have reached the server
    // after all, the repeated ids let it keep one copy, so the names below are the same in either
    // case.
    EXPECT_EQ(next.PendingEvents(), 2u);
    ASSERT_TRUE(PumpUntil(next, [&] { return next.PendingEvents() == 0; }));
    EXPECT_EQ(server.EventNames(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
