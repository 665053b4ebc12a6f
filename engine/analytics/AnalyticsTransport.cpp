#include "engine/analytics/AnalyticsTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace engine {
namespace {

constexpr std::size_t kMaxResponse = 1 << 20;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    std::size_t bytes = size * count;
    std::size_t room = kMaxResponse - std::min(kMaxResponse, out->size());
    out->append(data, std::min(bytes, room));
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as a dotted quad.
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

}  // namespace

AnalyticsTransport::AnalyticsTransport(std::chrono::milliseconds connectTimeout,
                                       std::chrono::milliseconds totalTimeout)
    : curl_(nullptr), connectTimeout_(connectTimeout), totalTimeout_(totalTimeout) {
    GlobalInit();
    curl_ = curl_easy_init();
}

AnalyticsTransport::~AnalyticsTransport() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

bool AnalyticsTransport::IsHeaderSafe(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

AnalyticsTransport::UrlCheck AnalyticsTransport::CheckUrl(const std::string& url) {
    if (url.empty()) return UrlCheck::Placeholder;
    // The host goes into a header, and curl would otherwise take some of these apart on its own terms.
    if (!IsHeaderSafe(url)) return UrlCheck::Refused;
    GlobalInit();
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return UrlCheck::Refused;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return UrlCheck::Refused;
    std::unique_ptr<char, TextDeleter> schemeText(scheme);
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return UrlCheck::Refused;
    std::unique_ptr<char, TextDeleter> hostText(host);
    std::string s = Lower(scheme);
    // The shipped configuration names a host under the reserved .invalid domain: it stands for "no
    // server configured" and is never looked up, so an unconfigured build sends nothing anywhere.
    const std::string h = Lower(host);
    if (h == "invalid" || h.ends_with(".invalid")) return UrlCheck::Placeholder;
    if (s == "https") return UrlCheck::Allowed;
    return s == "http" && IsLoopbackHost(h) ? UrlCheck::Allowed : UrlCheck::Refused;
}

AnalyticsTransport::Result AnalyticsTransport::Post(const std::string& url, std::string_view apiKey,
                                                    const std::string& body, const std::atomic<bool>& abort) {
    Result result;
    auto* curl = static_cast<CURL*>(curl_);
    if (!curl) {
        result.error = "libcurl did not initialise";
        return result;
    }
    if (!IsHeaderSafe(apiKey) || apiKey.empty()) {
        result.error = "the API key holds characters a header cannot carry; nothing was sent";
        return result;
    }
    if (!IsAllowedUrl(url)) {
        result.error = "the server address is not one the key may go to; nothing was sent";
        return result;
    }
    std::string keyHeader = "X-Api-Key: " + std::string(apiKey);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, keyHeader.c_str());
    // The body is small; waiting for a 100-continue round trip would only add latency.
    headers = curl_slist_append(headers, "Expect:");

    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect could carry the key header to another host.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout_.count()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "firebrigade-analytics/1");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &abort);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    // The header list is gone; leave no pointer to it (or to the key) in the reused handle.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
        return result;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace engine
