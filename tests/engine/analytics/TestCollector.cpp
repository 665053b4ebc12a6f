/*
 * Runs an HTTP server on its own thread and answers posted event batches as the test has scripted.
 * The handler parses a batch, records it, stores events with new ids and then builds the reply. A
 * test scripts the answer first, lets the client send, waits for events and reads copies of what
 * arrived. One mutex guards the records and the scripts, since handler and test run on different
 * threads.
 */
#include "tests/engine/analytics/TestCollector.h"

#include <httplib.h>

#include <stdexcept>

namespace testing_support {

using nlohmann::json;

TestCollector::TestCollector() : server_(std::make_unique<httplib::Server>()) {
    server_->set_tcp_nodelay(true);
    server_->Post("/v1/events", [this](const httplib::Request& req, httplib::Response& res) {
        // With exceptions off, bad JSON gives a discarded value, which is not an object and so
        // ends in the 400 branch, after the request is recorded.
        json body = json::parse(req.body, nullptr, false);
        std::lock_guard lock(mutex_);
        requests_.push_back({req.get_header_value("X-Api-Key"), req.get_header_value("Content-Type"), body});
        if (!body.is_object() || !body.contains("events") || !body["events"].is_array()) {
            res.status = 400;
            changed_.notify_all();
            return;
        }
        json accepted = json::array();
        json rejected = json::array();
        int index = 0;
        for (const auto& event : body["events"]) {
            std::string id = event.value("id", "");
            // A rejected event is neither stored nor counted as a receipt.
            if (rejectNext_) {
                rejected.push_back(id);
                continue;
            }
            // The old count is compared, so the first arrival stores the event and a resend only
            // raises its count.
            if (receipts_[id]++ == 0) events_.push_back(event);
            // With a limit of 2, the third event is stored but missing from the reply.
            if (acknowledgeOnly_ < 0 || index++ < acknowledgeOnly_) accepted.push_back(id);
        }
        // These scripts last for one well-formed batch; a 400 returns earlier and leaves them set.
        rejectNext_ = false;
        acknowledgeOnly_ = -1;
        if (failNext_ > 0) {
            --failNext_;
            res.status = failStatus_;
            res.set_content("{\"error\":\"scripted failure\"}", "application/json");
        } else {
            res.set_content(json{{"accepted", accepted}, {"rejected", rejected}}.dump(), "application/json");
        }
        changed_.notify_all();
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test collector cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() does nothing until the accept loop runs, so a quick Stop() would otherwise hang.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestCollector::~TestCollector() {
    Stop();
}

void TestCollector::Stop() {
    server_->stop();
    // After the first join the thread is no longer joinable, so the destructor may follow an
    // explicit Stop().
    if (thread_.joinable()) thread_.join();
}

std::string TestCollector::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void TestCollector::FailNext(int count, int status) {
    std::lock_guard lock(mutex_);
    failNext_ = count;
    failStatus_ = status;
}

void TestCollector::AcknowledgeOnlyFirst(int count) {
    std::lock_guard lock(mutex_);
    acknowledgeOnly_ = count;
}

void TestCollector::RejectNext() {
    std::lock_guard lock(mutex_);
    rejectNext_ = true;
}

std::vector<json> TestCollector::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> TestCollector::EventNames() const {
    std::vector<std::string> names;
    // Events() takes the mutex itself, so holding it here would deadlock.
    for (const auto& event : Events())
        names.push_back(event.value("name", ""));
    return names;
}

int TestCollector::Receipts(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = receipts_.find(id);
    return it == receipts_.end() ? 0 : it->second;
}

std::vector<TestCollector::Request> TestCollector::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool TestCollector::WaitForEvents(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
}

}  // namespace testing_support
