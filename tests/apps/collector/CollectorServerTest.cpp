// The collector's HTTP side, served in the test process over loopback: hostile requests, keys, CORS,
// resends and clients that hold connections.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "apps/collector/EventStore.h"
#include "tests/apps/collector/CollectorProcess.h"
#include "tests/apps/collector/TestBatches.h"

namespace {

using namespace collector_testing;
using nlohmann::json;

const std::string kOrigin = "https://play.example";
// 32 lowercase hexadecimal digits. The table of hostile requests expects a batch from "DEVICE" to
// be refused whole with 400, so the shape of this value matters to every test that expects 200.
const std::string kDevice = "3f2a9c0e5b7d41e8a6c2f90d1b4e7a35";
const std::string kSession = "c0ffee00c0ffee00c0ffee00c0ffee00";

// The default argument is evaluated anew for each call, so calls without an id give events that do
// not collide in the database. Passing an id lets a test send the same event twice or one with a
// malformed id.
json GoodEvent(const std::string& id = RandomId()) {
    return Event(id, "level_started", kSession, 1, 1718000000000, {{"levelID", 3}});
}

// Works on its own copy of the event, so the caller's stays as it was; a field that is absent is
// added, one that is present is overwritten.
json With(json event, const std::string& field, const json& value) {
    event[field] = value;
    return event;
}

// Runs a collector inside the test process on a database file in a temporary folder. Tests speak
// to it over its port and check the result twice: in the answer, and through Stored(), which reads
// the file itself.
class CollectorServerTest : public ::testing::Test {
  protected:
    void SetUp() override { Serve({}); }

    // May be called again within a test to change limits or origins. The database file stays, so
    // events stored before the restart still count in Stored().
    void Serve(collector::HttpListener::Options listen, std::vector<std::string> origins = {kOrigin}) {
        // Stops the old collector before the new one is built. With the assignment below alone,
        // the new one would be constructed on the same file while the old one was still running.
        collector.reset();
        auto config = InProcessCollector::Config((folder.Path() / "events.db").string());
        config.allowedOrigins = std::move(origins);
        collector = std::make_unique<InProcessCollector>(config, listen);
    }

    // Opens the file separately and only for reading, so the count shows what has reached the
    // database, not what the server says it accepted.
    std::int64_t Stored() {
        return collector::OpenStore((folder.Path() / "events.db").string(), collector::OpenMode::Read)
            ->Count();
    }

    void ExpectServing() {
        RawReply health = RawExchange(collector->Port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(health.status, 200) << "the server stopped answering";
    }

    // Declared before the collector because members are destroyed in reverse order: the server
    // goes first, and only then is the folder with its open database removed.
    TemporaryFolder folder{"fb-collector-server"};
    std::unique_ptr<InProcessCollector> collector;
};

// Writes the chunked request by hand so that no total length is announced: the server can find out
// that the body is too large only while reading it. The chunk size must be above zero, or the loop
// would never advance. 10485760 bytes in chunks of 65536 make 160 chunks.
std::string Chunked(const std::string& payload, std::size_t chunk) {
    std::string out =
        "POST /v1/events HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nX-Api-Key: " + kKey +
        "\r\nOrigin: " + kOrigin + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < payload.size(); at += chunk) {
        const std::string part = payload.substr(at, chunk);
        char size[32];
        // Chunk sizes are hexadecimal without a prefix, so a chunk of 65536 bytes is announced as
        // "10000".
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    // The chunk of size zero marks the end of the body; without it the server would go on waiting
    // for more.
    return out + "0\r\n\r\n";
}

TEST_F(CollectorServerTest, EveryHostileRequestGetsItsAnswerAndTheServerStaysUp) {
    // Sent only in cases that must be refused, so its one event must never show up in the count.
    const std::string good = Body(kDevice, {GoodEvent()});
    // 10u << 20 is 10485760, the same number that the case with a short body announces in its
    // Content-Length. A refusal for size gives 413, while a body that was read and failed to parse
    // would give 400.
    const std::string tenMegabytes(10u << 20, ' ');
    json hundredAndOne = json::array();
    for (int i = 0; i < 101; ++i)
        hundredAndOne.push_back(GoodEvent());
    // Valid except for the fraction, so the case that sends it beside a good event shows one event
    // rejected without the batch being refused.
    const json floatProperty = With(GoodEvent(), "properties", {{"levelID", 2.5}});

    struct Case {
        const char* what;
        std::string request;
        bool endSending;
        int status;
        std::size_t rejected;  // ids in the answer's "rejected"
    };
    // A malformed request or batch is refused whole, while a malformed event inside a sound batch
    // is only listed as rejected under a 200. An id that is a number falls in the first group, an
    // id string of the wrong shape in the second: that case sends six events, of which five are
    // rejected. Each 200 case must hold exactly one good event, because the loop below counts on
    // it.
    const std::vector<Case> cases = {
        {"a body cut short", PostRequest(good, kKey, kOrigin).substr(0, 200), true, 400, 0},
        {"a body of 10 MB", PostRequest(tenMegabytes, kKey, kOrigin), false, 413, 0},
        {"a body of 10 MB in chunks", Chunked(tenMegabytes, 65536), false, 413, 0},
        {"a length of 10 MB with a short body",
         "POST /v1/events HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nX-Api-Key: " + kKey +
             "\r\nOrigin: " + kOrigin + "\r\nContent-Length: 10485760\r\n\r\n" + good,
         true, 413, 0},
        {"nesting 100000 deep",
         PostRequest(R"({"device_id":")" + kDevice + R"(","sent_at":1,"x":)" + std::string(100000, '[') +
                         std::string(100000, ']') + "}",
                     kKey, kOrigin),
         false, 400, 0},
        {"a body that is not JSON", PostRequest("device_id=1", kKey, kOrigin), false, 400, 0},
        {"text that is not UTF-8", PostRequest("{\"device_id\":\"\xff\xfe\"}", kKey, kOrigin), false, 400, 0},
        {"JSON that is not a batch", PostRequest("[1,2,3]", kKey, kOrigin), false, 400, 0},
        {"sent_at of the wrong type",
         PostRequest(json{{"device_id", kDevice}, {"sent_at", "now"}, {"events", {GoodEvent()}}}.dump(), kKey,
                     kOrigin),
         false, 400, 0},
        {"a device id of the wrong shape", PostRequest(Body("DEVICE", {GoodEvent()}), kKey, kOrigin), false,
         400, 0},
        {"101 events",
         PostRequest(json{{"device_id", kDevice}, {"sent_at", 1}, {"events", hundredAndOne}}.dump(), kKey,
                     kOrigin),
         false, 400, 0},
        {"an event id that is a number",
         PostRequest(Body(kDevice, {GoodEvent(), With(GoodEvent(), "id", 7)}), kKey, kOrigin), false, 400, 0},
        {"ids of wrong shapes",
         PostRequest(Body(kDevice, {GoodEvent(), GoodEvent(std::string(32, 'A')), GoodEvent("short"),
                                    GoodEvent(std::string(31, 'a') + "-"), GoodEvent(RandomId() + "0"),
                                    GoodEvent("")}),
                     kKey, kOrigin),
         false, 200, 5},
        {"a property of the wrong type",
         PostRequest(Body(kDevice, {GoodEvent(), floatProperty}), kKey, kOrigin), false, 200, 1},
        {"no key", PostRequest(good, "", kOrigin), false, 401, 0},
        {"a wrong key", PostRequest(good, std::string(32, '0'), kOrigin), false, 401, 0},
        {"the key and one character more", PostRequest(good, kKey + "0", kOrigin), false, 401, 0},
        {"the key with a control character", PostRequest(good, kKey + "\x01", kOrigin), false, 401, 0},
        {"a key of 6000 characters", PostRequest(good, std::string(6000, 'k'), kOrigin), false, 401, 0},
        {"a body that is not JSON by its type", PostRequest(good, kKey, kOrigin, "text/plain"), false, 415,
         0},
        {"a request line that is not HTTP", "HELLO THERE\r\n\r\n", false, 400, 0},
        {"headers past 8 KiB", "GET /healthz HTTP/1.1\r\nX-Filler: " + std::string(9000, 'f') + "\r\n\r\n",
         false, 400, 0},
        {"a GET of the events", "GET /v1/events HTTP/1.1\r\nHost: x\r\nOrigin: " + kOrigin + "\r\n\r\n",
         false, 404, 0},
    };
    // All cases share one database, so this is a running total. It grows by one for each case that
    // expects 200 and ends at 2.
    std::int64_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawReply reply = RawExchange(collector->Port(), c.request, c.endSending);
        EXPECT_EQ(reply.status, c.status) << reply.head << "\n" << reply.body.substr(0, 300);
        // Refusals are checked too: without this header a browser would hide the error from the
        // page. The request line that is not HTTP and the oversized headers carry no Origin and
        // skip the check.
        if (c.request.find("Origin: ") != std::string::npos) {
            EXPECT_NE(reply.head.find("Access-Control-Allow-Origin: " + kOrigin), std::string::npos)
                << reply.head;
        }
        if (c.status == 200) {
            const AckIds ack = ReadAck(reply.body);
            EXPECT_EQ(ack.accepted.size(), 1u);
            EXPECT_EQ(ack.rejected.size(), c.rejected);
            expected += 1;
        } else {
            // With exceptions turned off, an answer that is not JSON parses to a discarded value,
            // for which contains() is false. The expectation then fails instead of an exception
            // ending the test.
            EXPECT_TRUE(json::parse(reply.body, nullptr, false).contains("error"))
                << reply.body.substr(0, 300);
        }
        // No answer may repeat the configured key, not even when the request carried it with an
        // extra character.
        EXPECT_EQ(reply.body.find(kKey), std::string::npos);
        // Checked after each case, so a server that dies or stores too much is reported under the
        // case that caused it.
        ExpectServing();
        EXPECT_EQ(Stored(), expected) << "only the well-formed events are stored";
    }
}

TEST_F(CollectorServerTest, AResentBatchIsAcceptedAgainAndStoredOnce) {
    std::vector<json> events;
    for (int i = 0; i < 40; ++i)
        events.push_back(GoodEvent());
    const std::string first = Body(kDevice, std::vector<json>(events.begin(), events.begin() + 30));
    // Sent again after a lost answer, and a batch that overlaps it, and the same id twice in one batch.
    const std::string overlap = Body(kDevice, std::vector<json>(events.begin() + 20, events.end()));
    // Both copies are acknowledged, since the client needs an answer for each, but the id is
    // already stored and the count stays at 40.
    const std::string twice = Body(kDevice, {events[0], events[0]});
    // Each entry is a body, the ids accepted and the rows stored afterwards; the order matters
    // because the rows add up. The first batch stores events 0 to 29. The overlap sends 20 to 39:
    // all 20 are accepted, but only 10 are new, which makes 40.
    for (const auto& [body, accepted, stored] : {std::tuple{first, 30u, 30}, std::tuple{first, 30u, 30},
                                                 std::tuple{overlap, 20u, 40}, std::tuple{twice, 2u, 40}}) {
        RawReply reply = RawExchange(collector->Port(), PostRequest(body, kKey));
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(ReadAck(reply.body).accepted.size(), accepted);
        EXPECT_EQ(Stored(), stored);
    }
}

TEST_F(CollectorServerTest, WhileTheDatabaseFailsNothingIsAcknowledged) {
    // Shows that storing works before the table is dropped, so the 503 further down can be put
    // down to the missing table.
    ASSERT_EQ(RawExchange(collector->Port(), PostRequest(Body(kDevice, {GoodEvent()}), kKey)).status, 200);
    // Another program takes the table away under the collector.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() / "events.db").c_str(), &db), SQLITE_OK);
    // The collector has the same file open. If it holds a lock at that moment, the DROP waits for
    // up to 5 seconds instead of failing at once as busy.
    sqlite3_busy_timeout(db, 5000);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE events", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    RawReply refused =
        RawExchange(collector->Port(), PostRequest(Body(kDevice, {GoodEvent()}), kKey, kOrigin));
    // A 503 with Retry-After marks the failure as temporary, and the empty accepted list keeps a
    // client from taking unsaved events as delivered.
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.head.find("Retry-After: 5"), std::string::npos);
    EXPECT_NE(refused.head.find("Access-Control-Allow-Origin: " + kOrigin), std::string::npos);
    EXPECT_EQ(ReadAck(refused.body).accepted.size(), 0u);
    // The health check reports the broken database as well, which is why ExpectServing(), which
    // wants 200, is not used here.
    EXPECT_EQ(RawExchange(collector->Port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n").status, 503);
}

TEST_F(CollectorServerTest, BrowsersGetTheirCorsAnswersOnlyForConfiguredOrigins) {
    // Left without the closing empty line so that the loop can add an Origin line before ending
    // the headers.
    const std::string preflight =
        "OPTIONS /v1/events HTTP/1.1\r\nHost: x\r\nAccess-Control-Request-Method: POST\r\n"
        "Access-Control-Request-Headers: content-type, x-api-key\r\n";
    struct Case {
        std::vector<std::string> configured;
        std::string origin;
        int status;
        bool allowed;
    };
    // The origin with a suffix must fail, so comparing only the beginning is not enough. Under "*"
    // the test expects the asking origin itself to be echoed, not the star.
    const Case cases[] = {
        {{kOrigin}, kOrigin, 204, true},
        {{kOrigin, "http://127.0.0.1:8080"}, "http://127.0.0.1:8080", 204, true},
        {{kOrigin}, "https://other.example", 403, false},
        {{kOrigin}, kOrigin + ".evil.example", 403, false},
        {{kOrigin}, "", 403, false},
        {{}, kOrigin, 403, false},
        {{"*"}, "https://anyone.example", 204, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        Serve({}, c.configured);
        // An empty origin means that no Origin header is sent at all, rather than one with an
        // empty value.
        const std::string origin = c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n";
        RawReply reply = RawExchange(collector->Port(), preflight + origin + "\r\n");
        EXPECT_EQ(reply.status, c.status) << reply.head;
        // The origin must be followed by a line end or by the end of the head; otherwise a longer
        // origin that merely begins with the expected one would pass.
        const bool echoed =
            reply.head.find("Access-Control-Allow-Origin: " + c.origin + "\r\n") != std::string::npos ||
            reply.head.ends_with("Access-Control-Allow-Origin: " + c.origin);
        EXPECT_EQ(echoed, c.allowed) << reply.head;
        if (c.allowed) {
            EXPECT_NE(reply.head.find("Access-Control-Allow-Headers: Content-Type, X-Api-Key"),
                      std::string::npos);
            EXPECT_NE(reply.head.find("Access-Control-Allow-Methods: POST"), std::string::npos);
        }
        // The POST itself, stored or refused: a page of an allowed origin can always read the answer.
        for (const auto& key : {kKey, std::string("wrong-key-wrong-key")}) {
            RawReply post =
                RawExchange(collector->Port(), PostRequest(Body(kDevice, {GoodEvent()}), key, c.origin));
            // The key alone decides whether the event is stored: a POST from an origin that is not
            // allowed still gets 200. The origin decides only whether the answer carries the
            // header that lets a page read it.
            EXPECT_EQ(post.status, key == kKey ? 200 : 401);
            EXPECT_EQ(post.head.find("Access-Control-Allow-Origin") != std::string::npos, c.allowed)
                << post.head;
        }
    }
}

TEST_F(CollectorServerTest, SlowClientsAreCutOffAndOthersAreStillServed) {
    collector::HttpListener::Options listen;
    listen.workers = 4;
    // At a byte every 100 ms a client gets about 15 bytes out before this deadline. The key and
    // ids alone are over 90 characters, more than 9 seconds of sending, so no slow client can
    // finish in time.
    listen.requestTimeout = std::chrono::milliseconds(1500);
    // Far longer than the 5 seconds allowed to the new client at the end, so that client cannot
    // pass merely because the idle connections timed out.
    listen.keepAliveTimeout = std::chrono::seconds(30);
    Serve(listen);
    // Twice as many clients as workers, each sending its request a byte every 100 ms.
    std::atomic<int> cutOff{0};
    std::mutex mutex;
    std::vector<std::string> answers;
    std::vector<std::thread> slow;
    // The threads use this function's locals by reference and must be joined before it returns.
    // Until the join, use EXPECT and not ASSERT: an early return would destroy running threads and
    // end the whole program.
    for (int i = 0; i < 8; ++i)
        slow.emplace_back([&] {
            const std::string request = PostRequest(Body(kDevice, {GoodEvent()}), kKey);
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(collector->Port()));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const auto start = std::chrono::steady_clock::now();
                for (char c : request) {
                    // Once the server has closed the connection, sending raises SIGPIPE by
                    // default, which would kill the test process. The flag turns that into an
                    // error that ends the loop.
                    if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) break;
                }
                char answer[512] = {};
                ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
                // Being cut off shows either as a closed or reset connection or as a 408 answer;
                // any other answer is not counted. The counter is atomic because it is raised
                // before the lock is taken.
                if (n <= 0 || std::string(answer).rfind("HTTP/1.1 408", 0) == 0) ++cutOff;
                std::lock_guard lock(mutex);
                answers.push_back(n > 0 ? std::string(answer, static_cast<std::size_t>(n)) : "(closed)");
            }
            ::close(fd);
        });
    // Meanwhile whole requests are answered: the slow ones are dropped at their deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // If each slow client held a worker until its deadline, eight clients on four workers would
    // take two rounds, about 3 seconds, which fits within the 10 seconds given here.
    for (int i = 0; i < 3; ++i) {
        RawReply reply = RawExchange(collector->Port(), PostRequest(Body(kDevice, {GoodEvent()}), kKey),
                                     false, std::chrono::seconds(10));
        EXPECT_EQ(reply.status, 200);
    }
    for (auto& t : slow)
        t.join();
    EXPECT_EQ(cutOff, 8) << "every trickling client is cut off; they heard:\n"
                         << ::testing::PrintToString(answers);

    // Connections kept alive and idle hold every worker; a new client still gets in.
    std::vector<int> idle;
    // One connection for each of the four workers. Each completes a request first, so it is idle
    // between requests and not a half-sent request that the request deadline would end.
    for (int i = 0; i < 4; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(collector->Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        char answer[512];
        // Waiting for the answer makes sure that the server has taken up this connection and is
        // not just holding it in its queue.
        ASSERT_GT(::recv(fd, answer, sizeof answer, 0), 0);
        idle.push_back(fd);
    }
    RawReply reply = RawExchange(collector->Port(), PostRequest(Body(kDevice, {GoodEvent()}), kKey), false,
                                 std::chrono::seconds(10));
    EXPECT_EQ(reply.status, 200);
    EXPECT_LT(reply.took, std::chrono::seconds(5))
        << "an idle connection gave its worker up long before its 30 s";
    // Closed only after the new client has been answered; closing earlier would free the workers
    // and prove nothing.
    for (int fd : idle)
        ::close(fd);
}

TEST_F(CollectorServerTest, OverTlsTheSameAnswersComeEncrypted) {
    const auto cert = folder.Path() / "cert.pem", key = folder.Path() / "key.pem";
    // Makes a self-signed certificate valid for one day. The address is listed as an alternative
    // name because the client connects by IP address and checks the certificate against it.
    const Finished made = RunProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                      key.string(), "-out", cert.string(), "-days", "1", "-subj",
                                      "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(made.status, 0) << made.output;
    collector::HttpListener::Options listen;
    listen.tlsCertificate = cert.string();
    listen.tlsPrivateKey = key.string();
    // Shorter than the 5 seconds the raw exchanges below may take, so the server has time to close
    // a stalled connection before the test gives up.
    listen.requestTimeout = std::chrono::milliseconds(1500);
    Serve(listen);

    httplib::SSLClient client("127.0.0.1", collector->Port());
    // A self-signed certificate is its own authority, so the client can verify the server with the
    // very file the server presents.
    client.set_ca_cert_path(cert.string());
    client.enable_server_certificate_verification(true);
    const std::string body = Body(kDevice, {GoodEvent(), GoodEvent()});
    auto stored =
        client.Post("/v1/events", {{"X-Api-Key", kKey}, {"Origin", kOrigin}}, body, "application/json");
    // A failed connection or handshake leaves no response, and the lines below dereference it, so
    // the test has to stop here.
    ASSERT_TRUE(stored) << httplib::to_string(stored.error());
    EXPECT_EQ(stored->status, 200);
    EXPECT_EQ(ReadAck(stored->body).accepted.size(), 2u);
    EXPECT_EQ(stored->get_header_value("Access-Control-Allow-Origin"), kOrigin);
    auto refused = client.Post("/v1/events", {{"X-Api-Key", "wrong-wrong-wrong"}}, body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    // Plain HTTP to the TLS port, and a handshake that never finishes, end without harm.
    RawReply plain = RawExchange(collector->Port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", false,
                                 std::chrono::seconds(5));
    // No HTTP status came back: the server closes the connection without answering in plain text.
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.closed);
    RawReply stalled =
        RawExchange(collector->Port(), std::string("\x16\x03\x01\x00", 4), false, std::chrono::seconds(5));
    EXPECT_TRUE(stalled.closed) << "the handshake's deadline closed it";
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // Only the two events of the first POST are there; the refused one and the broken connections
    // added nothing.
    EXPECT_EQ(Stored(), 2);
}

}  // namespace
