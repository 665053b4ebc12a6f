#include "engine/analytics/AnalyticsTransport.h"

#include <algorithm>

namespace engine {
namespace {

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

bool AnalyticsTransport::IsHeaderSafe(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool AnalyticsTransport::HasUserInfo(std::string_view url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t end = std::min(url.find_first_of("/?#", start), url.size());
    return url.substr(start, end - start).find('@') != std::string_view::npos;
}

AnalyticsTransport::UrlCheck AnalyticsTransport::CheckUrl(const std::string& url) {
    if (url.empty()) return UrlCheck::Placeholder;
    // A name and password in the address would go out as an authorization header of the transport's
    // making, and into every line that shows the address.
    if (HasUserInfo(url)) return UrlCheck::Credentials;
    // The host goes into a header, and a URL parser would otherwise take some of these apart on its own
    // terms.
    if (!IsHeaderSafe(url)) return UrlCheck::Refused;
    std::string scheme, host;
    if (!SchemeAndHost(url, &scheme, &host)) return UrlCheck::Refused;
    const std::string s = Lower(scheme);
    // The shipped configuration names a host under the reserved .invalid domain: it stands for "no
    // server configured" and is never looked up, so an unconfigured build sends nothing anywhere.
    const std::string h = Lower(host);
    if (h == "invalid" || h.ends_with(".invalid")) return UrlCheck::Placeholder;
    if (s == "https") return UrlCheck::Allowed;
    return s == "http" && IsLoopbackHost(h) ? UrlCheck::Allowed : UrlCheck::Refused;
}

std::string AnalyticsTransport::Refusal(const std::string& url, std::string_view apiKey) {
    if (!IsHeaderSafe(apiKey) || apiKey.empty())
        return "the API key holds characters a header cannot carry; nothing was sent";
    if (!IsAllowedUrl(url)) return "the server address is not one the key may go to; nothing was sent";
    return {};
}

}  // namespace engine
