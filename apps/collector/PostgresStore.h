#pragma once
// Events in PostgreSQL, for collectors that run side by side: every one of them writes to the same
// table, and the event id as its key with "on conflict do nothing" keeps one copy of an event sent to
// several of them at once. Each transaction inserts its ids in sorted order, so two collectors
// writing overlapping batches wait for each other instead of deadlocking. Commits are synchronous.

#include <string>

#include "apps/collector/EventStore.h"

struct pg_conn;
struct pg_result;

namespace collector {

class PostgresStore final : public EventStore {
  public:
    PostgresStore(const std::string& location, OpenMode mode);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    std::size_t Write(const std::vector<IncomingBatch>& batches) override;
    void Scan(const std::function<void(const StoredEvent&)>& visit) override;
    std::int64_t Count() override;
    void Ping() override;
    int SchemaVersion() override;

  private:
    class Result;
    void Connect();
    // Reconnects when the connection was lost (the server restarted, say).
    void EnsureConnected();
    Result Exec(const std::string& sql, int expected);
    std::size_t WriteOnce(const std::vector<IncomingBatch>& batches);
    void Migrate();

    std::string location_;
    std::string redacted_;
    pg_conn* conn_ = nullptr;
};

}  // namespace collector
