#pragma once
// The collector's own connection handling beneath the HTTP library, which parses requests, routes them
// and writes answers. Here are the bounds a server facing the internet needs and the library lacks:
// a whole request (headers and body) must arrive within a deadline, however slowly its bytes trickle
// in; a fixed number of workers serve connections, and while every one is busy new connections wait
// in the kernel's queue and idle kept-alive connections are closed to make room; a client still
// sending a body that was refused gets to read the answer before the connection closes. Optionally
// the connections are TLS.

#include <httplib.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace collector {

// The HTTP library's request handling, called on connections the listener owns.
class HttpRoutes : public httplib::Server {
  public:
    bool Handle(httplib::Stream& stream, bool closeConnection, bool& connectionClosed,
                const std::function<void(httplib::Request&)>& setup) {
        return process_request(stream, closeConnection, connectionClosed, setup);
    }
};

class HttpListener {
  public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0 takes a free port (Port() says which)
        int workers = 32;
        std::chrono::milliseconds requestTimeout{10000};
        std::chrono::milliseconds keepAliveTimeout{5000};
        std::chrono::milliseconds writeTimeout{5000};
        std::size_t maxRequestsPerConnection = 1000;
        std::string tlsCertificate;  // PEM files; both set means TLS
        std::string tlsPrivateKey;
    };

    // Binds at once; throws std::runtime_error naming the address when it cannot.
    HttpListener(HttpRoutes& routes, Options options);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    int Port() const { return port_; }
    bool Tls() const { return tls_ != nullptr; }
    void Start();
    // Stops taking connections, lets each request in progress finish within its deadline, closes idle
    // connections and returns when all workers are done.
    void Stop();

    // Called from a handler: the connection closes after this answer (its body was left unread, say).
    static void CloseAfterThisRequest();
    // Splits "host:port", "[v6 address]:port" or ":port" (all interfaces). Throws std::runtime_error.
    static std::pair<std::string, int> SplitAddress(const std::string& address);

  private:
    void AcceptLoop();
    void WorkerLoop();
    void Serve(int fd);

    HttpRoutes& routes_;
    Options options_;
    SSL_CTX* tls_ = nullptr;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> pressure_{false};  // a connection waits for a worker
    std::mutex mutex_;
    std::condition_variable connectionReady_;
    std::condition_variable workerFree_;
    std::deque<int> connections_;
    int free_ = 0;  // workers neither serving nor promised a queued connection
    bool stopped_ = false;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

}  // namespace collector
