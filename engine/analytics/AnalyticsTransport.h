#pragma once
// One HTTP(S) POST at a time, for the analytics sender: blocking (Post, for a sender thread) or started
// and polled (Start/Poll, for a sender pumped from the frame, where nothing may block). On the desktop
// both go through libcurl; in the browser build the request is the page's own fetch, which cannot
// block, so there Post is refused and CanBlock() is false.

#include <atomic>
#include <chrono>
#include <optional>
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

    // Whether this build's transport can wait for an answer (a sender thread is possible).
    static bool CanBlock();

    // Sends `body` as JSON with the key in a header. `abort` set by another thread ends the request early.
    // A key or address that a header cannot carry as it is (control characters, spaces, line breaks) is
    // not sent: the result names the reason.
    Result Post(const std::string& url, std::string_view apiKey, const std::string& body,
                const std::atomic<bool>& abort);

    // Starts the same request without waiting; one at a time. `outlive` asks that the request go on
    // when the program (the page) closes, where the platform can do that for a small body. False, with
    // the reason in the result Poll gives next, when nothing was started.
    bool Start(const std::string& url, std::string_view apiKey, const std::string& body,
               bool outlive = false);
    // The started request's result once it is finished (then the transport is free again), nothing
    // while it runs or when none was started. Never blocks.
    std::optional<Result> Poll();
    bool Busy() const { return busy_; }
    // Ends a started request; Poll gives nothing for it.
    void Cancel();
    // Stops caring for a started request without ending it where the platform lets it run on by
    // itself (the page's fetch); elsewhere the same as Cancel. Poll gives nothing for it.
    void Forget();

    enum class UrlCheck {
        Allowed,
        Placeholder,  // empty, or a host under the reserved .invalid domain: no server configured
        Refused,      // not https (or plain http to loopback), or not a well-formed address
        Credentials,  // user information (a name, a password) before an '@': never sent, never shown
    };
    // The key travels in a header, so the address must be https, or plain http to this machine's
    // loopback interface (tests and local development).
    static UrlCheck CheckUrl(const std::string& url);
    // Whether the address carries user information: an '@' in its authority, before the path.
    static bool HasUserInfo(std::string_view url);
    static bool IsAllowedUrl(const std::string& url) { return CheckUrl(url) == UrlCheck::Allowed; }
    // Only visible ASCII characters go into a header value.
    static bool IsHeaderSafe(std::string_view text);

  private:
    // The address's scheme and host as the platform's URL parser reads them, or false when it is not
    // a well-formed absolute address.
    static bool SchemeAndHost(const std::string& url, std::string* scheme, std::string* host);
    // Why a request may not be sent as it is, or empty.
    static std::string Refusal(const std::string& url, std::string_view apiKey);

    void* handle_ = nullptr;  // the platform's request state
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds totalTimeout_;
    bool busy_ = false;
    std::optional<Result> finished_;  // a refusal Start found, for the next Poll
};

}  // namespace engine
