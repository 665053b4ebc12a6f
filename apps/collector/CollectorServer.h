#pragma once
// The collector's answers: POST /v1/events in the analytics wire format, GET /healthz, and the CORS
// answers browser pages need. A batch is acknowledged only after it is durable; every answer to a
// configured origin carries Access-Control-Allow-Origin, errors included, so that a browser client
// can read them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "apps/collector/ApiKeys.h"
#include "apps/collector/CollectorConfig.h"
#include "apps/collector/GroupCommitter.h"
#include "apps/collector/HttpListener.h"

namespace collector {

class CollectorServer {
  public:
    struct Counts {
        std::atomic<std::uint64_t> batches{0};
        std::atomic<std::uint64_t> accepted{0};
        std::atomic<std::uint64_t> rejected{0};
        std::atomic<std::uint64_t> refused{0};       // bodies refused whole
        std::atomic<std::uint64_t> unauthorised{0};  // no key or an unknown one
        std::atomic<std::uint64_t> unavailable{0};   // the database failed
    };

    CollectorServer(const CollectorConfig& config, GroupCommitter& committer);
    HttpRoutes& Routes() { return routes_; }
    const Counts& Totals() const { return counts_; }

    // The value for Access-Control-Allow-Origin for a request from `origin`, or "" when that origin
    // may not read the answers.
    std::string AllowedOrigin(const std::string& origin) const;

  private:
    void Events(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader& readBody);
    void Health(httplib::Response& response);
    bool Preflight(const httplib::Request& request, httplib::Response& response);

    CollectorConfig config_;
    ApiKeys keys_;
    GroupCommitter& committer_;
    HttpRoutes routes_;
    Counts counts_;
    std::atomic<std::int64_t> lastStoreWarning_{-60000};
};

}  // namespace collector
