#pragma once
// Test support: batches in the wire format, a collector served inside the test process, and raw
// HTTP exchanges for requests no well-behaved client would send.

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/collector/CollectorConfig.h"
#include "apps/collector/CollectorServer.h"
#include "apps/collector/GroupCommitter.h"
#include "apps/collector/HttpListener.h"

namespace collector_testing {

std::string RandomId();

// One event object of the wire format.
nlohmann::json Event(const std::string& id, const std::string& name, const std::string& session,
                     std::int64_t seq, std::int64_t timeMs,
                     const nlohmann::json& properties = nlohmann::json::object());
std::string Body(const std::string& device, const std::vector<nlohmann::json>& events);

// The ids of an acknowledgement body; empty lists when it is not one.
struct AckIds {
    std::vector<std::string> accepted, rejected;
};
AckIds ReadAck(const std::string& body);

// A collector in this process on 127.0.0.1, with the tests' key.
class InProcessCollector {
  public:
    explicit InProcessCollector(collector::CollectorConfig config,
                                collector::HttpListener::Options listen = {});
    ~InProcessCollector();
    int Port() const { return listener_->Port(); }
    const collector::CollectorServer& Server() const { return *server_; }
    static collector::CollectorConfig Config(const std::string& database);

  private:
    std::unique_ptr<collector::GroupCommitter> committer_;
    std::unique_ptr<collector::CollectorServer> server_;
    std::unique_ptr<collector::HttpListener> listener_;
};

struct RawReply {
    int status = 0;  // 0: no HTTP answer came
    std::string head;
    std::string body;
    bool closed = false;  // the server closed the connection
    std::chrono::milliseconds took{0};
};
// Sends `request` as it stands (optionally stopping the sending side afterwards) and reads the answer
// until the server closes the connection, a whole answer with its Content-Length came, or `wait` passed.
RawReply RawExchange(int port, const std::string& request, bool endSending = false,
                     std::chrono::milliseconds wait = std::chrono::seconds(15));
// A POST of `body` to /v1/events with the given headers (a header with an empty value is left out).
std::string PostRequest(const std::string& body, const std::string& key, const std::string& origin = {},
                        const std::string& contentType = "application/json");

}  // namespace collector_testing
