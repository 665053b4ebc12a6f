#pragma once
// A local analytics server on 127.0.0.1 for tests. It keeps one copy of each event id, as the real
// service does, and counts how often each id arrived. Answers can be scripted to fail.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testing_support {

class TestCollector {
  public:
    struct Request {
        std::string apiKey;
        std::string contentType;
        nlohmann::json body;
    };

    TestCollector();
    ~TestCollector();
    TestCollector(const TestCollector&) = delete;
    TestCollector& operator=(const TestCollector&) = delete;

    std::string Url() const;
    int Port() const { return port_; }
    void Stop();

    // The next `count` requests are recorded (their events stored) and then answered with `status`:
    // the batch reached the server but the client never learnt it.
    void FailNext(int count, int status);
    // The next request acknowledges only its first `count` events.
    void AcknowledgeOnlyFirst(int count);
    // The next request rejects every event in it as malformed.
    void RejectNext();

    // Events stored, each id once, in order of first arrival.
    std::vector<nlohmann::json> Events() const;
    std::vector<std::string> EventNames() const;
    // How many times an event id arrived in a request.
    int Receipts(const std::string& id) const;
    std::vector<Request> Requests() const;
    bool WaitForEvents(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<nlohmann::json> events_;
    std::map<std::string, int> receipts_;
    std::vector<Request> requests_;
    int failNext_ = 0;
    int failStatus_ = 500;
    int acknowledgeOnly_ = -1;
    bool rejectNext_ = false;
};

}  // namespace testing_support
