#pragma once
// Events in one SQLite file, in write-ahead-log mode with full synchronisation: a committed
// transaction has reached the disk, so a collector killed at any moment keeps every batch it has
// acknowledged. One connection writes; several collectors must not share one file (PostgreSQL is for that).

#include <string>

#include "apps/collector/EventStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace collector {

class SqliteStore final : public EventStore {
  public:
    SqliteStore(const std::string& path, OpenMode mode);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::size_t Write(const std::vector<IncomingBatch>& batches) override;
    void Scan(const std::function<void(const StoredEvent&)>& visit) override;
    std::int64_t Count() override;
    void Ping() override;
    int SchemaVersion() override;

  private:
    [[noreturn]] void Fail(const std::string& what) const;
    void Exec(const char* sql);
    void SwitchToWal();
    bool HasTable(const char* name);
    void Migrate();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

}  // namespace collector
