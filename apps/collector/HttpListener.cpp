/*
 * Accepts connections on one thread and serves them on a fixed set of worker threads, optionally
 * over TLS. The constructor binds the socket, Start launches the threads, and the acceptor passes
 * descriptors through connections_ to the workers. A worker owns its connection until it closes: a
 * handshake, then a loop of requests given to the HTTP library through a stream that applies the
 * time limits. While the threads run, mutex_ guards connections_, free_ and stopped_; stopping_
 * and pressure_ are atomics that idle workers poll. Stop joins the threads before the destructor
 * releases what they use.
 */
#include "apps/collector/HttpListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace collector {
namespace {

using Clock = std::chrono::steady_clock;

// Per thread because a handler runs on the worker that called Handle, so Serve on that same thread
// reads what the handler set. Serve clears it before each request, or the flag would carry over to
// the worker's next connection.
thread_local bool closeAfterRequest = false;

// How often a waiting connection looks at whether the server is stopping or short of workers.
constexpr std::chrono::milliseconds kTick{50};
// A refused body still being sent is read and dropped for at most this long and this much, so that
// its sender can read the answer.
constexpr std::chrono::milliseconds kDrainTime{2000};
// 64u << 20 is 67108864 bytes, which is 4096 full reads of the 16384-byte sink in CloseConnection.
constexpr std::size_t kDrainBytes = 64u << 20;

// Milliseconds to wait for `until`, rounded up so that a wait that times out has reached it.
int Remaining(Clock::time_point until) {
    // With 0.3 ms left this gives 1, not 0: rounding down would end the poll early, and Expired
    // would then find the deadline not yet reached and miss the timeout.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// True also when poll reports an error or a hang-up, so the caller's next read or write is what
// discovers it. A signal restarts the wait with the time left recomputed from `until`, so
// interruptions don't lengthen it.
bool WaitFor(int fd, short events, Clock::time_point until) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, Remaining(until));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Reports the oldest queued OpenSSL error and empties this thread's queue. Call it before other
// cleanup that could touch the queue.
std::string TlsError() {
    unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// One connection's bytes for the HTTP library: buffered, and every wait bounded by the request's
// deadline (reads) or the write timeout (each write).
class ConnectionStream final : public httplib::Stream {
  public:
    ConnectionStream(int fd, SSL* ssl, std::chrono::milliseconds writeTimeout)
        : fd_(fd), ssl_(ssl), writeTimeout_(writeTimeout) {}

    // Starts a request: its deadline, and fresh counts of what it read and wrote.
    void BeginRequest(Clock::time_point deadline) {
        // The buffer positions are left alone: a client may send its next request right behind the
        // last one, and those bytes are already in buffer_.
        deadline_ = deadline;
        read_ = written_ = 0;
        timedOut_ = false;
    }
    // After a timeout the library would answer with its own 400 and keep the connection; writes
    // are refused until the listener has written its 408.
    void AllowWrites() { timedOut_ = false; }
    std::size_t BytesRead() const { return read_; }
    std::size_t BytesWritten() const { return written_; }
    bool TimedOut() const { return timedOut_; }
    // poll can't see bytes that have already left the socket. They may sit in buffer_, or
    // decrypted inside OpenSSL when a TLS record held more than the last read took, so both are
    // checked before waiting on the descriptor.
    bool HasBuffered() const { return start_ < end_ || (ssl_ && SSL_pending(ssl_) > 0); }

    bool is_readable() const override { return HasBuffered() || WaitFor(fd_, POLLIN, deadline_); }
    bool is_writable() const override { return WaitFor(fd_, POLLOUT, Clock::now() + writeTimeout_); }

    ssize_t read(char* ptr, size_t size) override {
        if (size == 0) return 0;
        // Small reads are served from buffer_, so a run of one-byte reads costs one system call
        // per 4096 bytes at best. A large read goes straight to the caller's memory, but only when
        // the buffer is empty, which keeps the bytes in order. With 10 bytes buffered, a request
        // for 5000 returns those 10. An end or error leaves the buffer empty, so the next call
        // tries the socket again.
        if (start_ == end_) {
            if (size >= sizeof buffer_) return Receive(ptr, size);
            ssize_t n = Receive(buffer_, sizeof buffer_);
            if (n <= 0) return n;
            start_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        std::size_t n = std::min(size, end_ - start_);
        std::memcpy(ptr, buffer_ + start_, n);
        start_ += n;
        return static_cast<ssize_t>(n);
    }

    // May send less than `size` and returns how much, so callers loop. The time limit is fixed on
    // entry and shared by all retries within this call; the next call gets a new one.
    ssize_t write(const char* ptr, size_t size) override {
        if (timedOut_) return -1;
        const auto until = Clock::now() + writeTimeout_;
        for (;;) {
            if (ssl_) {
                int n = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
                if (n > 0) {
                    written_ += static_cast<std::size_t>(n);
                    return n;
                }
                if (!WaitSsl(SSL_get_error(ssl_, n), until)) return -1;
                // Goes round with the same pointer and size, which OpenSSL demands when a write is
                // repeated after asking to wait.
                continue;
            }
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE
            // would by default end the whole process.
            ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
            if (n >= 0) {
                written_ += static_cast<std::size_t>(n);
                return n;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            if (!WaitFor(fd_, POLLOUT, until)) return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return fd_; }

  private:
    // Returns the bytes received, 0 when the peer has ended its side, or -1 on an error or
    // timeout. It tries the socket first and waits only when nothing is there. deadline_ belongs
    // to the whole request, so bytes that arrive don't push it back.
    ssize_t Receive(char* ptr, size_t size) {
        for (;;) {
            if (ssl_) {
                int n = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
                if (n > 0) {
                    read_ += static_cast<std::size_t>(n);
                    return n;
                }
                int error = SSL_get_error(ssl_, n);
                if (error == SSL_ERROR_ZERO_RETURN) return 0;
                if (!WaitSsl(error, deadline_)) return Expired();
                continue;
            }
            ssize_t n = ::recv(fd_, ptr, size, 0);
            if (n >= 0) {
                read_ += static_cast<std::size_t>(n);
                return n;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            if (!WaitFor(fd_, POLLIN, deadline_)) return Expired();
        }
    }

    // A failed wait can mean a broken connection or a passed deadline; the clock tells them apart.
    // In the second case timedOut_ makes write refuse until AllowWrites is called.
    ssize_t Expired() {
        timedOut_ = Clock::now() >= deadline_;
        return -1;
    }

    // The direction comes from OpenSSL, not from the caller, because a TLS read may first have to
    // send protocol data and a write may have to receive some. Other errors are final. The queue
    // is cleared since SSL_get_error consults it, and a leftover entry would make a later call on
    // this thread look failed.
    bool WaitSsl(int error, Clock::time_point until) const {
        if (error == SSL_ERROR_WANT_READ) return WaitFor(fd_, POLLIN, until);
        if (error == SSL_ERROR_WANT_WRITE) return WaitFor(fd_, POLLOUT, until);
        ERR_clear_error();
        return false;
    }

    // If the lookup fails or the family is neither IPv4 nor IPv6, the result is an empty ip and
    // port 0, not an error.
    void Address(bool remote, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        int rc = remote ? ::getpeername(fd_, raw, &length) : ::getsockname(fd_, raw, &length);
        char text[INET6_ADDRSTRLEN] = "";
        port = 0;
        if (rc == 0 && address.ss_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (rc == 0 && address.ss_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    int fd_;
    SSL* ssl_;
    std::chrono::milliseconds writeTimeout_;
    Clock::time_point deadline_{};
    std::size_t read_ = 0;
    std::size_t written_ = 0;
    bool timedOut_ = false;
    char buffer_[4096];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// The socket is non-blocking, so SSL_accept is repeated whenever the direction it asked for is
// ready. `until` bounds the whole exchange, not each step. On failure the caller still owns ssl
// and fd.
bool Handshake(SSL* ssl, int fd, Clock::time_point until) {
    for (;;) {
        int n = SSL_accept(ssl);
        if (n == 1) return true;
        int error = SSL_get_error(ssl, n);
        bool ready = error == SSL_ERROR_WANT_READ    ? WaitFor(fd, POLLIN, until)
                     : error == SSL_ERROR_WANT_WRITE ? WaitFor(fd, POLLOUT, until)
                                                     : false;
        if (!ready) {
            ERR_clear_error();
            return false;
        }
    }
}

// Closes a connection. When the client is still sending (a refused body), our side is shut for
// writing and what arrives is read and dropped for a bounded time, so the client sees the answer
// rather than a reset.
void CloseConnection(int fd, SSL* ssl) {
    if (ssl) {
        // Called once, so it sends our closing alert without waiting for the client's. SSL_free
        // doesn't close a descriptor given through SSL_set_fd, which leaves the socket usable for
        // the draining below.
        SSL_shutdown(ssl);
        ERR_clear_error();
        SSL_free(ssl);
    }
    pollfd p{fd, POLLIN, 0};
    // A look without waiting. Closing a socket with unread input makes the kernel send a reset,
    // which can destroy an answer the client hasn't read yet. If the client has merely closed,
    // POLLIN is set too, but the first recv returns 0 and the loop ends.
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        ::shutdown(fd, SHUT_WR);
        const auto until = Clock::now() + kDrainTime;
        char sink[16384];
        std::size_t dropped = 0;
        while (dropped < kDrainBytes && WaitFor(fd, POLLIN, until)) {
            ssize_t n = ::recv(fd, sink, sizeof sink, 0);
            if (n > 0) {
                dropped += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            break;
        }
    }
    ::close(fd);
}

}  // namespace

// Must run on the worker's own thread while Handle is active; from another thread it would set
// that thread's copy, which Serve doesn't look at.
void HttpListener::CloseAfterThisRequest() {
    closeAfterRequest = true;
}

std::pair<std::string, int> HttpListener::SplitAddress(const std::string& address) {
    std::string host, port;
    if (!address.empty() && address[0] == '[') {
        // For "[::1]:8080" the bracket closes at index 4, so the host is the 3 characters from
        // index 1 and the port starts at index 6.
        const std::size_t close = address.find(']');
        if (close == std::string::npos || close + 1 >= address.size() || address[close + 1] != ':')
            throw std::runtime_error("the address " + address + " is not [host]:port");
        host = address.substr(1, close - 1);
        port = address.substr(close + 2);
    } else {
        // Splits at the last colon, so an unbracketed "::1:80" gives host "::1" and port 80.
        const std::size_t colon = address.rfind(':');
        if (colon == std::string::npos)
            throw std::runtime_error("the address " + address + " is not host:port");
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
    }
    if (host.empty()) host = "0.0.0.0";
    char* end = nullptr;
    long number = std::strtol(port.c_str(), &end, 10);
    // The empty check is needed because strtol returns 0 for "" and leaves `end` on the
    // terminator, which would pass as port 0. For "80x" `end` stops at the x. A number too large
    // for long comes back as its limit and fails the range test.
    if (port.empty() || *end != '\0' || number < 0 || number > 65535)
        throw std::runtime_error("the port in " + address + " is not a number from 0 to 65535");
    return {host, static_cast<int>(number)};
}

// A constructor that throws doesn't run the destructor, so each failure below releases what has
// been made so far. SSL_CTX_free accepts null, which covers the case without TLS.
HttpListener::HttpListener(HttpRoutes& routes, Options options)
    : routes_(routes), options_(std::move(options)) {
    if (!options_.tlsCertificate.empty()) {
        tls_ = SSL_CTX_new(TLS_server_method());
        if (!tls_) throw std::runtime_error("TLS is not available: " + TlsError());
        SSL_CTX_set_min_proto_version(tls_, TLS1_2_VERSION);
        if (SSL_CTX_use_certificate_chain_file(tls_, options_.tlsCertificate.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(tls_, options_.tlsPrivateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(tls_) != 1) {
            std::string why = TlsError();
            SSL_CTX_free(tls_);
            throw std::runtime_error("cannot use the TLS certificate " + options_.tlsCertificate +
                                     " and its key: " + why);
        }
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(options_.port);
    int rc = ::getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        SSL_CTX_free(tls_);
        throw std::runtime_error("cannot listen on " + options_.host + ": " + ::gai_strerror(rc));
    }
    std::string why = "no address";
    // Takes the first address that can be bound and listened on, then stops. If none can, `why`
    // holds the reason of the last bind or listen that failed.
    for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
        // Non-blocking matters for accept4: a connection poll reported may be gone by the time it
        // is taken, and a blocking accept would then hang where the wake pipe can't reach it.
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
            listenFd_ = fd;
        } else {
            // Copied before close, which may overwrite errno.
            why = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (listenFd_ < 0) {
        SSL_CTX_free(tls_);
        throw std::runtime_error("cannot listen on " + options_.host + ":" + service + ": " + why);
    }
    // Asks the kernel for the bound port, since with options_.port 0 it was chosen during bind.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(listenFd_);
        SSL_CTX_free(tls_);
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
}

HttpListener::~HttpListener() {
    // The threads use the descriptors and tls_, so they must have ended before anything here is
    // closed. Stop also works if Start was never called, as nothing is joinable then.
    Stop();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (wakePipe_[0] >= 0) ::close(wakePipe_[0]);
    if (wakePipe_[1] >= 0) ::close(wakePipe_[1]);
    SSL_CTX_free(tls_);
}

void HttpListener::Start() {
    // Set before a thread exists, so no lock is needed. Call Start once: assigning to acceptor_
    // while it holds a running thread terminates the program.
    free_ = options_.workers;
    for (int i = 0; i < options_.workers; ++i)
        workers_.emplace_back([this] { WorkerLoop(); });
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

void HttpListener::Stop() {
    // The destructor comes here again after an explicit Stop; the threads are joined by then, so
    // it returns at once.
    if (stopping_.exchange(true)) {
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& worker : workers_)
            if (worker.joinable()) worker.join();
        return;
    }
    char byte = 1;
    // Ends the acceptor's poll. stopped_ and the notifications below cover its other wait, the one
    // for a free worker. The byte stays in the pipe, so a later poll returns at once as well.
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &byte, 1);
    {
        // Changed under the lock so that a thread which has tested its condition but isn't asleep
        // yet can't miss the notification.
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    workerFree_.notify_all();
    connectionReady_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
    std::lock_guard lock(mutex_);
    // The acceptor may have queued one more connection after the workers found the queue empty and
    // left; it is closed here unserved.
    for (int fd : connections_)
        ::close(fd);
    connections_.clear();
}

void HttpListener::AcceptLoop() {
    for (;;) {
        pollfd polls[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(polls, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (polls[1].revents) return;
        {
            std::unique_lock lock(mutex_);
            // A worker is secured before accepting, so a connection that can't be served yet stays
            // in the kernel's queue. Only this thread lowers free_, so once it is above 0 it stays
            // so after the lock is released.
            if (free_ == 0) {
                // Idle kept-alive connections see this and close, which frees a worker for this one.
                pressure_ = true;
                workerFree_.wait(lock, [&] { return free_ > 0 || stopped_; });
                pressure_ = false;
                if (stopped_) return;
            }
        }
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors: give the workers a moment rather than spinning.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(kTick);
            continue;
        }
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::lock_guard lock(mutex_);
        // Counted when the connection is queued, not when a worker wakes. With 32 workers, 32
        // quick connections bring free_ to 0 even if no worker has run yet.
        --free_;
        connections_.push_back(fd);
        connectionReady_.notify_one();
    }
}

void HttpListener::WorkerLoop() {
    for (;;) {
        int fd;
        {
            std::unique_lock lock(mutex_);
            connectionReady_.wait(lock, [&] { return stopped_ || !connections_.empty(); });
            // Tests the queue rather than stopped_, so connections queued before a stop are still
            // served; Serve then treats their first request as the last.
            if (connections_.empty()) return;
            fd = connections_.front();
            connections_.pop_front();
        }
        Serve(fd);
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        workerFree_.notify_one();
    }
}

// Takes over fd and closes it on every path. The first deadline is set before the TLS handshake
// and covers both: with the default 10 s, a handshake of 3 s leaves 7 s for the first request.
void HttpListener::Serve(int fd) {
    SSL* ssl = nullptr;
    auto deadline = Clock::now() + options_.requestTimeout;
    if (tls_) {
        ssl = SSL_new(tls_);
        if (!ssl || SSL_set_fd(ssl, fd) != 1 || !Handshake(ssl, fd, deadline)) {
            if (ssl) SSL_free(ssl);
            ERR_clear_error();
            ::close(fd);
            return;
        }
    }
    ConnectionStream stream(fd, ssl, options_.writeTimeout);
    std::string ip;
    int port = 0;
    stream.get_remote_ip_and_port(ip, port);
    for (std::size_t served = 0;;) {
        if (served > 0) {
            // Kept alive: wait for the next request, but give the worker up when the server stops or
            // a new connection needs it.
            const auto idleUntil = Clock::now() + options_.keepAliveTimeout;
            bool ready = stream.HasBuffered();
            // The wait is cut into ticks because poll on this socket doesn't notice the two flags.
            // An idle connection therefore gives way within about 50 ms of a stop or a shortage.
            while (!ready && !stopping_ && !pressure_ && Clock::now() < idleUntil)
                ready = WaitFor(fd, POLLIN, std::min(idleUntil, Clock::now() + kTick));
            if (!ready) break;
            // The time for a later request starts when its first bytes are there, so idle time
            // isn't charged to it.
            deadline = Clock::now() + options_.requestTimeout;
        }
        stream.BeginRequest(deadline);
        closeAfterRequest = false;
        // Passed to the library so that it can announce the close. With the default limit of 1000,
        // the 1000th request is the last.
        const bool last = ++served >= options_.maxRequestsPerConnection || stopping_;
        bool closed = false;
        bool ok = routes_.Handle(stream, last, closed, [&](httplib::Request& request) {
            request.remote_addr = ip;
            request.remote_port = port;
        });
        // The library gives up on a request it cannot read without answering; the client is told.
        const bool late = stream.TimedOut();
        // Skipped if part of an answer is already out, since a second one would corrupt it, and if
        // nothing was read, as when a kept-alive client simply closes. `late` was saved earlier
        // because AllowWrites resets the flag behind it.
        if (!ok && stream.BytesWritten() == 0 && stream.BytesRead() > 0) {
            stream.AllowWrites();
            const std::string body = late ? R"({"error":"the request did not arrive in time"})"
                                          : R"({"error":"the request is not valid HTTP"})";
            const std::string answer =
                std::string(late ? "HTTP/1.1 408 Request Timeout" : "HTTP/1.1 400 Bad Request") +
                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
            for (std::size_t sent = 0; sent < answer.size();) {
                ssize_t n = stream.write(answer.data() + sent, answer.size() - sent);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        }
        if (!ok || closed || last || closeAfterRequest || late) break;
    }
    CloseConnection(fd, ssl);
}

}  // namespace collector
