// The browser build's transport: the page's fetch, started from the frame and polled on later frames
// (the page has no threads to wait in). The browser adds what it must to a cross-origin POST: a
// preflight for the key header, its own User-Agent; an answer without Access-Control-Allow-Origin
// reaches us as no answer at all.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/analytics/AnalyticsTransport.h"

// clang-format off
EM_JS(int, fb_fetch_start, (const char* url, const char* key, const std::uint8_t* body, int length,
                            int timeoutMs, int outlive), {
    const all = Module.fbFetches || (Module.fbFetches = {next: 1, requests: {}});
    const id = all.next++;
    const entry = {done: false, status: 0, body: null, error: ""};
    const control = new AbortController();
    entry.abort = () => control.abort();
    const timer = setTimeout(() => { entry.timedOut = true; control.abort(); }, timeoutMs);
    all.requests[id] = entry;
    const bytes = HEAPU8.slice(body, body + length);
    fetch(UTF8ToString(url), {
        method: "POST", mode: "cors", credentials: "omit", cache: "no-store", redirect: "error",
        // A request that outlives the page must be small: browsers hold at most 64 KiB of them.
        keepalive: !!outlive && length < 60000,
        headers: {"Content-Type": "application/json", "Accept": "application/json",
                  "X-Api-Key": UTF8ToString(key)},
        body: bytes, signal: control.signal,
    }).then(response => response.arrayBuffer().then(answer => {
        entry.status = response.status;
        entry.body = new Uint8Array(answer);
    })).catch(error => {
        entry.error = entry.timedOut ? "no answer within " + timeoutMs + " ms"
                                     : "no answer (" + (error && error.message || error) + ")";
    }).finally(() => { clearTimeout(timer); entry.done = true; });
    return id;
});

// -1 while the request runs; else the body's length (the body, the status and the error wait in the page).
EM_JS(int, fb_fetch_poll, (int id), {
    const entry = Module.fbFetches && Module.fbFetches.requests[id];
    if (!entry) return 0;
    if (!entry.done) return -1;
    return entry.body ? entry.body.length : 0;
});

EM_JS(int, fb_fetch_take, (int id, std::uint8_t* body, int capacity, char* error, int errorCapacity), {
    const all = Module.fbFetches;
    const entry = all && all.requests[id];
    if (!entry) return 0;
    delete all.requests[id];
    if (entry.body) HEAPU8.set(entry.body.subarray(0, capacity), body);
    stringToUTF8(entry.error, error, errorCapacity);
    return entry.status;
});

// Forgets a request, ending it too when `abort` is set.
EM_JS(void, fb_fetch_drop, (int id, int abort), {
    const all = Module.fbFetches;
    const entry = all && all.requests[id];
    if (!entry) return;
    delete all.requests[id];
    if (abort) entry.abort();
});

// 1 with the scheme and host written out when the page's URL parser takes `url` as an absolute address.
EM_JS(int, fb_url_parts, (const char* url, char* scheme, char* host, int capacity), {
    let parsed;
    try { parsed = new URL(UTF8ToString(url)); } catch (e) { return 0; }
    if (!parsed.host) return 0;
    stringToUTF8(parsed.protocol.slice(0, -1), scheme, capacity);
    stringToUTF8(parsed.hostname, host, capacity);
    return 1;
});
// clang-format on

namespace engine {
namespace {
constexpr int kMaxResponse = 1 << 20;
struct Request {
    int id = 0;
};
}  // namespace

AnalyticsTransport::AnalyticsTransport(std::chrono::milliseconds connectTimeout,
                                       std::chrono::milliseconds totalTimeout)
    : handle_(new Request), connectTimeout_(connectTimeout), totalTimeout_(totalTimeout) {}

AnalyticsTransport::~AnalyticsTransport() {
    Cancel();
    delete static_cast<Request*>(handle_);
}

bool AnalyticsTransport::CanBlock() {
    return false;
}

bool AnalyticsTransport::SchemeAndHost(const std::string& url, std::string* scheme, std::string* host) {
    std::vector<char> s(url.size() + 1), h(url.size() + 1);
    if (!fb_url_parts(url.c_str(), s.data(), h.data(), static_cast<int>(s.size()))) return false;
    *scheme = s.data();
    *host = h.data();
    // The browser's parser lowers the host and drops brackets of an IPv6 address: the loopback check
    // reads the bracketed form.
    if (host->find(':') != std::string::npos && !host->starts_with("[")) *host = "[" + *host + "]";
    return true;
}

AnalyticsTransport::Result AnalyticsTransport::Post(const std::string&, std::string_view, const std::string&,
                                                    const std::atomic<bool>&) {
    Result result;
    result.error = "the page cannot wait for an answer: start the request and poll it from the frame";
    return result;
}

bool AnalyticsTransport::Start(const std::string& url, std::string_view apiKey, const std::string& body,
                               bool outlive) {
    if (busy_) return false;
    if (std::string why = Refusal(url, apiKey); !why.empty()) {
        finished_ = Result{0, {}, std::move(why)};
        return false;
    }
    const std::string key(apiKey);
    // The connection and the whole request share the page's one timeout.
    const auto timeout = std::max(connectTimeout_, totalTimeout_);
    static_cast<Request*>(handle_)->id =
        fb_fetch_start(url.c_str(), key.c_str(), reinterpret_cast<const std::uint8_t*>(body.data()),
                       static_cast<int>(body.size()), static_cast<int>(timeout.count()), outlive ? 1 : 0);
    busy_ = true;
    return true;
}

std::optional<AnalyticsTransport::Result> AnalyticsTransport::Poll() {
    if (finished_) {
        std::optional<Result> out = std::move(finished_);
        finished_.reset();
        return out;
    }
    if (!busy_) return std::nullopt;
    auto& request = *static_cast<Request*>(handle_);
    const int length = fb_fetch_poll(request.id);
    if (length < 0) return std::nullopt;
    Result result;
    result.body.resize(static_cast<std::size_t>(std::min(length, kMaxResponse)));
    std::vector<char> error(512);
    result.status =
        fb_fetch_take(request.id, reinterpret_cast<std::uint8_t*>(result.body.data()),
                      static_cast<int>(result.body.size()), error.data(), static_cast<int>(error.size()));
    result.error = error.data();
    if (result.status != 0) result.error.clear();
    busy_ = false;
    return result;
}

void AnalyticsTransport::Cancel() {
    finished_.reset();
    if (busy_) fb_fetch_drop(static_cast<Request*>(handle_)->id, 1);
    busy_ = false;
}

void AnalyticsTransport::Forget() {
    finished_.reset();
    if (busy_) fb_fetch_drop(static_cast<Request*>(handle_)->id, 0);
    busy_ = false;
}

}  // namespace engine
