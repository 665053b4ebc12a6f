/*
 * Connects the HTTP routes to the key check, the parser and the committer. An event request passes
 * the key, the content type, the size bound and the parser in turn; only then is it handed to the
 * committer, which blocks until the batch is stored or has failed. Requests may be handled on
 * several threads at once, so the counters and the time of the last store warning are atomics. The
 * hooks set in the constructor finish the answers: one fills in missing error bodies, another adds
 * the cross-origin and caching headers.
 */
#include "apps/collector/CollectorServer.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "apps/collector/CollectorLog.h"
#include "apps/collector/Wire.h"

namespace collector {
namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kAllowedHeaders = "Content-Type, X-Api-Key";
constexpr const char* kAllowedMethods = "POST, GET, OPTIONS";

void Error(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(nlohmann::json{{"error", message}}.dump(), kJson);
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Parameters after ';' and the spaces before it are dropped and case is ignored, so
// "Application/JSON ; charset=utf-8" passes. A missing header arrives as an empty string and is
// refused.
bool IsJsonType(const std::string& type) {
    std::string base = type.substr(0, type.find(';'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    return base == kJson;
}

}  // namespace

// The settings are copied, so later changes by the caller have no effect here, but the committer
// is held by reference and must outlive this object. The handlers below capture this.
CollectorServer::CollectorServer(const CollectorConfig& config, GroupCommitter& committer)
    : config_(config), keys_(config.keys), committer_(committer) {
    // The body's bound is kept by Events(), which can then answer 413 to a body sent in chunks too.
    routes_.set_keep_alive_max_count(1000);
    // The library takes whole seconds: 5000 ms gives 5, 2999 gives 2, and anything under 1000,
    // zero included, is raised to 1.
    routes_.set_keep_alive_timeout(std::max<long long>(1, config_.keepAliveTimeout.count() / 1000));
    // A browser sends its preflight without the API key, so OPTIONS is answered here, ahead of the
    // routes and the key check.
    routes_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "OPTIONS")
            return Preflight(request, response) ? httplib::Server::HandlerResponse::Handled
                                                : httplib::Server::HandlerResponse::Unhandled;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The form with a content reader leaves the body unread until Events() asks for it, which is
    // what lets the key be checked first.
    routes_.Post(std::string(Wire::kPath),
                 [this](const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& readBody) { Events(request, response, readBody); });
    routes_.Get("/healthz",
                [this](const httplib::Request&, httplib::Response& response) { Health(response); });
    routes_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // What follows a request the library could not read is no request: the connection ends.
        if (response.status != 404) {
            HttpListener::CloseAfterThisRequest();
            response.set_header("Connection", "close");
        }
        // The library also calls this handler for errors that Events(), Health() and Preflight()
        // have answered; those have a body already and keep it.
        if (!response.body.empty()) return;
        const char* message = response.status == 404   ? "no such address"
                              : response.status == 413 ? "the request body is too large"
                              : response.status == 400 ? "the request is not valid HTTP"
                                                       : "the request cannot be served";
        Error(response, response.status, message);
    });
    routes_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            // The exception's own text is not sent to the client.
            Error(response, 500, "the collector failed to handle the request");
        });
    // Runs for every answer that goes through the routes, errors included.
    routes_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        const std::string allow = AllowedOrigin(request.get_header_value("Origin"));
        if (!allow.empty()) {
            // Even under "*" the request's own origin is sent back, so the header differs between
            // origins, and Vary tells caches so.
            response.set_header("Access-Control-Allow-Origin", allow);
            response.set_header("Vary", "Origin");
        }
        response.set_header("Cache-Control", "no-store");
    });
}

// The result is copied into a response header, so a value with a line break or other control
// character is refused before the list is looked at, even when the list holds "*". The comparison
// is exact, port included. An empty result only withholds the headers: Events() does not look at
// the origin.
std::string CollectorServer::AllowedOrigin(const std::string& origin) const {
    if (origin.empty() || origin.size() > 1024) return {};
    for (unsigned char c : origin)
        if (c < 0x20 || c == 0x7f) return {};
    for (const auto& allowed : config_.allowedOrigins)
        if (allowed == "*" || allowed == origin) return origin;
    return {};
}

bool CollectorServer::Preflight(const httplib::Request& request, httplib::Response& response) {
    if (AllowedOrigin(request.get_header_value("Origin")).empty()) {
        Error(response, 403, "this origin may not send events");
        return true;
    }
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", kAllowedMethods);
    response.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
    response.set_header("Access-Control-Max-Age", "86400");
    return true;
}

void CollectorServer::Events(const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& readBody) {
    // The key is checked before the body is read: a request without the right one costs no more.
    if (!request.has_header("X-Api-Key") || !keys_.Match(request.get_header_value("X-Api-Key"))) {
        ++counts_.unauthorised;
        // The body is still unread, and on a connection kept open its bytes would be taken for the
        // next request. The other early refusals below close for the same reason.
        HttpListener::CloseAfterThisRequest();
        response.set_header("Connection", "close");
        Error(response, 401, "a valid X-Api-Key header is needed");
        return;
    }
    if (!IsJsonType(request.get_header_value("Content-Type"))) {
        ++counts_.refused;
        HttpListener::CloseAfterThisRequest();
        response.set_header("Connection", "close");
        Error(response, 415, "the body must be application/json");
        return;
    }
    const auto declared = request.get_header_value<std::uint64_t>("Content-Length");
    // A body sent in chunks declares no length, which reads as 0 and passes; the reader below
    // bounds it. A declared length equal to the limit is still accepted.
    bool tooLarge = declared > config_.maxBodyBytes;
    std::string body;
    bool complete = !tooLarge && readBody([&](const char* data, size_t length) {
        // Tested before the append, so body never grows past the limit. Returning false also makes
        // readBody() fail, and tooLarge is what tells a 413 from a body that broke off.
        if (body.size() + length > config_.maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (tooLarge || !complete) {
        ++counts_.refused;
        HttpListener::CloseAfterThisRequest();
        response.set_header("Connection", "close");
        if (tooLarge)
            Error(response, 413,
                  "the request body is larger than " + std::to_string(config_.maxBodyBytes) + " bytes");
        else
            Error(response, 400, "the request body ended early");
        return;
    }
    auto parsed = Wire::ParseBatch(body);
    if (auto* error = std::get_if<Wire::BatchError>(&parsed)) {
        ++counts_.refused;
        Error(response, 400, error->message);
        return;
    }
    const auto& batch = std::get<Wire::Batch>(parsed);
    // A batch whose events were all rejected skips the database and is still acknowledged, with
    // its rejections listed.
    if (!batch.events.empty()) {
        try {
            committer_.Commit(batch, NowMs());
        } catch (const StoreError& error) {
            ++counts_.unavailable;
            // Once a minute at most: a failing database must not flood the log.
            const std::int64_t now = NowMs();
            std::int64_t last = lastStoreWarning_.load();
            // After a warning at 100000, a failure at 159999 is silent and one at 160000 is
            // logged. When several threads get this far together, the exchange succeeds for one of
            // them, and only that one writes the line.
            if (now - last >= 60000 && lastStoreWarning_.compare_exchange_strong(last, now))
                CollectorLog::Error(
                    std::string("batches cannot be stored, clients are told to send again: ") + error.what());
            response.set_header("Retry-After", "5");
            Error(response, 503, "the events could not be stored; send them again later");
            return;
        }
    }
    Wire::Ack ack;
    ack.accepted.reserve(batch.events.size());
    // Ids stored by an earlier send are listed too, since Commit() does not say which events were
    // new; a client that sends again gets its acknowledgement.
    for (const auto& event : batch.events)
        ack.accepted.push_back(event.id);
    ack.rejected = batch.rejected;
    ++counts_.batches;
    counts_.accepted += ack.accepted.size();
    counts_.rejected += ack.rejected.size();
    response.set_content(Wire::EncodeAck(ack), kJson);
}

void CollectorServer::Health(httplib::Response& response) {
    // An empty transaction through the writers: the answer says whether a batch could be stored now.
    try {
        // The empty batch waits in the same queue as real ones, and for a group without events the
        // writer also calls Ping().
        committer_.Commit(Wire::Batch{}, NowMs());
    } catch (const StoreError&) {
        Error(response, 503, "the database cannot be written");
        return;
    }
    response.set_content(R"({"status":"ok"})", kJson);
}

}  // namespace collector
