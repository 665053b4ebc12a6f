/*
 * Builds event batches and HTTP requests as text, serves a collector inside the test process and
 * talks to it over a loopback socket. Events go into a body, the body into a POST request, the
 * request through a plain TCP connection to the listener's port, and the ids are read back out of
 * the reply's body. The collector is a stack of store, committer, server and listener in which the
 * later parts use the earlier ones, so it is built from the store up and shut down from the
 * listener down.
 */
#include "tests/apps/collector/TestBatches.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include "apps/collector/EventStore.h"
#include "tests/apps/collector/CollectorProcess.h"

namespace collector_testing {

using nlohmann::json;

// Gives 32 lowercase hex digits, taking the low four bits of a fresh draw for each. The generator
// is shared by the whole process, so the lock lets several test threads ask for ids at once.
std::string RandomId() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    static const char* digits = "0123456789abcdef";
    std::string id(32, '0');
    for (auto& c : id)
        c = digits[random() & 15];
    return id;
}

json Event(const std::string& id, const std::string& name, const std::string& session, std::int64_t seq,
           std::int64_t timeMs, const json& properties) {
    return {{"id", id},       {"name", name},
            {"time", timeMs}, {"session_id", session},
            {"seq", seq},     {"properties", properties}};
}

std::string Body(const std::string& device, const std::vector<json>& events) {
    return json{{"device_id", device}, {"sent_at", 1718000000000}, {"events", events}}.dump();
}

// Parsing with exceptions turned off yields a discarded value for text that is not JSON, which
// fails the object check just as a bare array does. A missing list reads as empty.
AckIds ReadAck(const std::string& body) {
    AckIds ids;
    json ack = json::parse(body, nullptr, false);
    if (!ack.is_object()) return ids;
    for (const auto& id : ack.value("accepted", json::array()))
        ids.accepted.push_back(id.get<std::string>());
    for (const auto& id : ack.value("rejected", json::array()))
        ids.rejected.push_back(id.get<std::string>());
    return ids;
}

collector::CollectorConfig InProcessCollector::Config(const std::string& database) {
    collector::CollectorConfig config;
    config.database = database;
    config.keys = {{"tests", kKey}};
    config.allowedOrigins = {"https://play.example"};
    return config;
}

InProcessCollector::InProcessCollector(collector::CollectorConfig config,
                                       collector::HttpListener::Options listen) {
    std::vector<std::unique_ptr<collector::EventStore>> writers;
    writers.push_back(collector::OpenStore(config.database, collector::OpenMode::Serve));
    // The server refers to the committer and the listener is given the server's routes, so the
    // three must be created in this order.
    committer_ = std::make_unique<collector::GroupCommitter>(std::move(writers));
    server_ = std::make_unique<collector::CollectorServer>(config, *committer_);
    listen.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, so collectors in parallel tests do not collide;
    // Port() tells which one it was.
    listen.port = 0;
    listener_ = std::make_unique<collector::HttpListener>(server_->Routes(), listen);
    listener_->Start();
}

// Requests must stop arriving before the members go. They are then destroyed in reverse order of
// declaration: listener, server, committer.
InProcessCollector::~InProcessCollector() {
    listener_->Stop();
}

RawReply RawExchange(int port, const std::string& request, bool endSending, std::chrono::milliseconds wait) {
    const auto start = std::chrono::steady_clock::now();
    RawReply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return reply;
    }
    // Sent from another thread: a server that answers before reading a large body must not leave
    // this side stuck in a write.
    std::thread sender([&] {
        std::size_t sent = 0;
        while (sent < request.size()) {
            // MSG_NOSIGNAL turns a write to a connection the server has closed into an error
            // return; a SIGPIPE would end the whole test process.
            ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
        if (endSending) ::shutdown(fd, SHUT_WR);
    });
    std::string received;
    const auto until = start + wait;
    static const std::regex length("\r\nContent-Length: *([0-9]+)", std::regex::icase);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Both an orderly close (0) and a reset (negative) count as closed; running out of time
        // leaves the flag false.
        if (n <= 0) {
            reply.closed = true;
            break;
        }
        received.append(buffer, static_cast<std::size_t>(n));
        // An interim "100 Continue" is not the answer.
        while (received.rfind("HTTP/1.1 100", 0) == 0 && received.find("\r\n\r\n") != std::string::npos)
            received.erase(0, received.find("\r\n\r\n") + 4);
        // The search for the length stops at the end of the headers, so a body that contains such
        // a line is not mistaken for one. With the blank line found at 100 and a Content-Length of
        // 5, the answer is whole at 100 + 4 + 5 = 109 bytes.
        const auto end = received.find("\r\n\r\n");
        std::smatch match;
        if (end != std::string::npos &&
            std::regex_search(received.cbegin(), received.cbegin() + static_cast<long>(end) + 2, match,
                              length) &&
            received.size() >= end + 4 + std::stoul(match[1]))
            break;
    }
    ::shutdown(fd, SHUT_RDWR);
    // The shutdown above wakes a sender still blocked in send, so the join cannot hang on it. The
    // descriptor is closed after the join, while no other thread uses it.
    sender.join();
    ::close(fd);
    const auto end = received.find("\r\n\r\n");
    reply.head = received.substr(0, end);
    if (end != std::string::npos) reply.body = received.substr(end + 4);
    // In "HTTP/1.1 200 OK" the code starts at index 9, and atoi stops at the space after it.
    if (received.rfind("HTTP/1.", 0) == 0 && received.size() > 12)
        reply.status = std::atoi(received.c_str() + 9);
    reply.took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return reply;
}

std::string PostRequest(const std::string& body, const std::string& key, const std::string& origin,
                        const std::string& contentType) {
    std::string request = "POST /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!contentType.empty()) request += "Content-Type: " + contentType + "\r\n";
    if (!key.empty()) request += "X-Api-Key: " + key + "\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return request;
}

}  // namespace collector_testing
