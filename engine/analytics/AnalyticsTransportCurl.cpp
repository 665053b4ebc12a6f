// The desktop transport: libcurl, blocking on a sender thread or driven through a multi handle when
// the client is pumped from the frame.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/analytics/AnalyticsTransport.h"

namespace engine {
namespace {

// 1,048,576 bytes; Collect throws away what an answer holds beyond this.
constexpr std::size_t kMaxResponse = 1 << 20;

// Reached from the constructor and from SchemeAndHost, because an address can be checked before a
// transport exists. The once_flag lets threads arriving together share one initialisation.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reports the whole chunk as taken even when it keeps only part: curl treats a smaller count as a
// write error and would fail the request. With 1,048,000 bytes held, a chunk of 1,000 finds room
// for 576; those are appended and 1,000 is returned.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    std::size_t bytes = size * count;
    std::size_t room = kMaxResponse - std::min(kMaxResponse, out->size());
    out->append(data, std::min(bytes, room));
    return bytes;
}

// A non-zero return makes curl end the transfer with an error, which is how a flag set on another
// thread stops a blocking Post.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Text from curl_url_get belongs to the caller and must go back through curl_free, not delete.
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// One easy handle, reused for every request, and a multi handle for requests that are polled.
struct Curl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    std::string body;      // a started request's body, which curl reads while it runs
    std::string response;  // a started request's answer
    // Stays false: Progress needs a flag to read, and a started request is ended by Cancel
    // instead.
    std::atomic<bool> never{false};
    char errorText[CURL_ERROR_SIZE] = {};
    // True from Start's add to the removal in Poll or Cancel, so the handle is detached just once.
    bool inMulti = false;
};

// Sets up `c.easy` for one POST; the caller performs it and then calls Finish.
void Prepare(Curl& c, const std::string& url, std::string_view apiKey, std::string_view body,
             std::string* response, const std::atomic<bool>* abort, std::chrono::milliseconds connectTimeout,
             std::chrono::milliseconds totalTimeout) {
    // A local string is enough, since curl_slist_append copies its text.
    std::string keyHeader = "X-Api-Key: " + std::string(apiKey);
    c.headers = curl_slist_append(c.headers, "Content-Type: application/json");
    c.headers = curl_slist_append(c.headers, "Accept: application/json");
    c.headers = curl_slist_append(c.headers, keyHeader.c_str());
    // The body is small; waiting for a 100-continue round trip would only add latency.
    c.headers = curl_slist_append(c.headers, "Expect:");
    // Finish prefers this text, so a message left from an earlier request would be reported for
    // this one.
    c.errorText[0] = 0;
    CURL* curl = c.easy;
    // Clears the options of the previous request but keeps open connections and the DNS cache,
    // which is what makes reusing the handle worthwhile.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect could carry the key header to another host.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which does not go with a sender thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, c.headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying, so the body must stay unchanged until the transfer
    // ends. The explicit size below is needed because a string_view need not end in a null.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "firebrigade-analytics/1");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, response);
    // Progress is called only with this switched off; by default curl skips the callback and abort
    // would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, c.errorText);
}

// The header list is gone afterwards; leave no pointer to it (or to the key) in the reused handle.
void DropHeaders(Curl& c) {
    curl_slist_free_all(c.headers);
    c.headers = nullptr;
    curl_easy_setopt(c.easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c.easy, CURLOPT_ERRORBUFFER, nullptr);
}

// An HTTP error such as 500 is still CURLE_OK here and shows up as a status; only a transport
// failure fills the error and leaves the status 0.
void Finish(Curl& c, CURLcode code, AnalyticsTransport::Result& result) {
    if (code != CURLE_OK)
        result.error = c.errorText[0] ? c.errorText : curl_easy_strerror(code);
    else
        curl_easy_getinfo(c.easy, CURLINFO_RESPONSE_CODE, &result.status);
    DropHeaders(c);
}

}  // namespace

AnalyticsTransport::AnalyticsTransport(std::chrono::milliseconds connectTimeout,
                                       std::chrono::milliseconds totalTimeout)
    : connectTimeout_(connectTimeout), totalTimeout_(totalTimeout) {
    GlobalInit();
    auto* c = new Curl;
    c->easy = curl_easy_init();
    handle_ = c;
}

AnalyticsTransport::~AnalyticsTransport() {
    // The easy handle has to leave the multi handle before either is cleaned up.
    Cancel();
    auto* c = static_cast<Curl*>(handle_);
    if (c->multi) curl_multi_cleanup(c->multi);
    if (c->easy) curl_easy_cleanup(c->easy);
    delete c;
}

bool AnalyticsTransport::CanBlock() {
    return true;
}

// Leaves both outputs untouched unless the scheme and the host were both read.
bool AnalyticsTransport::SchemeAndHost(const std::string& url, std::string* scheme, std::string* host) {
    GlobalInit();
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* schemeText = nullptr;
    char* hostText = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &schemeText, 0) != CURLUE_OK) return false;
    std::unique_ptr<char, TextDeleter> keepScheme(schemeText);
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &hostText, 0) != CURLUE_OK) return false;
    std::unique_ptr<char, TextDeleter> keepHost(hostText);
    *scheme = schemeText;
    *host = hostText;
    return true;
}

AnalyticsTransport::Result AnalyticsTransport::Post(const std::string& url, std::string_view apiKey,
                                                    const std::string& body, const std::atomic<bool>& abort) {
    Result result;
    auto& c = *static_cast<Curl*>(handle_);
    if (!c.easy) {
        result.error = "libcurl did not initialise";
        return result;
    }
    // Post and Start share the one easy handle, which cannot be performed while it belongs to the
    // multi handle.
    if (busy_) {
        result.error = "another request is still running";
        return result;
    }
    if (result.error = Refusal(url, apiKey); !result.error.empty()) return result;
    Prepare(c, url, apiKey, body, &result.body, &abort, connectTimeout_, totalTimeout_);
    Finish(c, curl_easy_perform(c.easy), result);
    return result;
}

bool AnalyticsTransport::Start(const std::string& url, std::string_view apiKey, const std::string& body,
                               bool /*outlive: a desktop program waits for its sender at exit*/) {
    auto& c = *static_cast<Curl*>(handle_);
    // Leaves finished_ alone, as the next Poll belongs to the running request.
    if (busy_) return false;
    Result refused;
    if (!c.easy) refused.error = "libcurl did not initialise";
    if (refused.error.empty()) refused.error = Refusal(url, apiKey);
    if (refused.error.empty() && !c.multi && !(c.multi = curl_multi_init()))
        refused.error = "libcurl did not initialise";
    if (!refused.error.empty()) {
        finished_ = std::move(refused);
        return false;
    }
    // Copied because the caller's string may be gone before curl has read it.
    c.body = body;
    c.response.clear();
    Prepare(c, url, apiKey, c.body, &c.response, &c.never, connectTimeout_, totalTimeout_);
    // This only registers the request; its transfer advances during the calls to Poll.
    curl_multi_add_handle(c.multi, c.easy);
    c.inMulti = true;
    busy_ = true;
    return true;
}

std::optional<AnalyticsTransport::Result> AnalyticsTransport::Poll() {
    if (finished_) {
        std::optional<Result> out = std::move(finished_);
        // A moved-from optional still counts as holding a value, so without the reset the refusal
        // would be given again.
        finished_.reset();
        return out;
    }
    auto& c = *static_cast<Curl*>(handle_);
    if (!busy_) return std::nullopt;
    int running = 0;
    curl_multi_perform(c.multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(c.multi, &left)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != c.easy) continue;
        Result result;
        // Copied first, because the message does not survive removing the handle.
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(c.multi, c.easy);
        c.inMulti = false;
        Finish(c, code, result);
        result.body = std::move(c.response);
        busy_ = false;
        return result;
    }
    return std::nullopt;
}

void AnalyticsTransport::Cancel() {
    finished_.reset();
    auto& c = *static_cast<Curl*>(handle_);
    if (c.inMulti) {
        // Detached before DropHeaders, since curl may use the header list as long as the transfer
        // is attached.
        curl_multi_remove_handle(c.multi, c.easy);
        c.inMulti = false;
        DropHeaders(c);
    }
    busy_ = false;
}

void AnalyticsTransport::Forget() {
    // Nothing runs a curl request but its caller.
    Cancel();
}

}  // namespace engine
