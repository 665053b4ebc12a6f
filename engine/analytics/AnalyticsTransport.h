#pragma once
// One HTTP(S) POST at a time with libcurl, for the analytics sender's thread.

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace engine {

class AnalyticsTransport {
  public:
    struct Result {
        long status = 0;    // HTTP status, 0 when no response came
        std::string body;   // response body, at most 1 MiB
        std::string error;  // transport error, empty when a response came
    };

    AnalyticsTransport(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds totalTimeout);
    ~AnalyticsTransport();
    AnalyticsTransport(const AnalyticsTransport&) = delete;
    AnalyticsTransport& operator=(const AnalyticsTransport&) = delete;

    // Sends `body` as JSON with the key in a header. `abort` set by another thread ends the request early.
    // A key or address that a header cannot carry as it is (control characters, spaces, line breaks) is
    // not sent: the result names the reason.
    Result Post(const std::string& url, std::string_view apiKey, const std::string& body,
                const std::atomic<bool>& abort);

    enum class UrlCheck {
        Allowed,
        Placeholder,  // empty, or a host under the reserved .invalid domain: no server configured
        Refused,      // not https (or plain http to loopback), or not a well-formed address
    };
    // The key travels in a header, so the address must be https, or plain http to this machine's
    // loopback interface (tests and local development).
    static UrlCheck CheckUrl(const std::string& url);
    static bool IsAllowedUrl(const std::string& url) { return CheckUrl(url) == UrlCheck::Allowed; }
    // Only visible ASCII characters go into a header value.
    static bool IsHeaderSafe(std::string_view text);

  private:
    void* curl_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds totalTimeout_;
};

}  // namespace engine
