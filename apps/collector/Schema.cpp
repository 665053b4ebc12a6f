/*
 * Keeps one list of migrations for each database dialect as static data, built on first use and
 * handed out by reference, so a caller may hold on to it. The latest version is taken from the end
 * of the SQLite list.
 */
#include "apps/collector/Schema.h"

namespace collector {

const std::vector<Migration>& Migrations(Dialect dialect) {
    // Times are milliseconds since the Unix epoch: client_time and sent_at by the device's clock,
    // received_at by the collector's.
    static const std::vector<Migration> sqlite = {
        {1,
         "events",
         {"CREATE TABLE events (id TEXT PRIMARY KEY NOT NULL, device_id TEXT NOT NULL, session_id TEXT NOT "
          "NULL, seq INTEGER NOT NULL, name TEXT NOT NULL, client_time INTEGER NOT NULL, sent_at INTEGER NOT "
          "NULL, received_at INTEGER NOT NULL, properties TEXT NOT NULL)"}},
    };
    static const std::vector<Migration> postgres = {
        {1,
         "events",
         {"CREATE TABLE events (id TEXT PRIMARY KEY, device_id TEXT NOT NULL, session_id TEXT NOT NULL, seq "
          "BIGINT NOT NULL, name TEXT NOT NULL, client_time BIGINT NOT NULL, sent_at BIGINT NOT NULL, "
          "received_at BIGINT NOT NULL, properties TEXT NOT NULL)"}},
    };
    return dialect == Dialect::Sqlite ? sqlite : postgres;
}

int LatestSchemaVersion() {
    // This needs a list that is not empty and ascends by version. PostgreSQL's list must end at
    // the same number, 1 here.
    return Migrations(Dialect::Sqlite).back().version;
}

}  // namespace collector
