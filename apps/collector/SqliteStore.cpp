/*
 * Stores events in a SQLite file through one connection and reads them back for the report.
 * Opening to serve switches the file to WAL, migrates the schema and prepares the insert that each
 * later write reuses; opening to read does none of this and leaves that statement null, which is
 * how writing is refused. Migrations and writes each run in one transaction that is rolled back on
 * any exception. SQLite failures surface as StoreError.
 */
#include "apps/collector/SqliteStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "apps/collector/Schema.h"

namespace collector {
namespace {

// Finalises a statement however the block is left.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // sqlite3_finalize accepts null, so a statement whose prepare failed needs no special case.
    ~Statement() { sqlite3_finalize(stmt); }
};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The view points into SQLite's own buffer and holds only until the next step or finalise of the
// statement. The text is fetched before its length, because that call may convert the value and so
// change its size. NULL gives an empty view.
std::string_view Column(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string_view();
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path, OpenMode mode) : path_(path) {
    if (mode == OpenMode::Read && !std::filesystem::exists(path)) throw StoreError("no database at " + path);
    // NOMUTEX leaves out the connection's lock, so two threads must not use one store at the same
    // time. Only Serve may create the file.
    int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::Serve ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. It carries the message and
        // still has to be closed; it is null only when there was no memory for it.
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open the database " + path + ": " + why);
    }
    try {
        // Set before any other statement, so that those which meet another connection's lock wait
        // up to 10 seconds.
        sqlite3_busy_timeout(db_, 10000);
        if (mode == OpenMode::Serve) SwitchToWal();
        // Every commit waits for the disk: an acknowledged batch must survive a crash of the machine too.
        Exec("PRAGMA synchronous=FULL");
        if (mode == OpenMode::Serve) {
            Migrate();
            const char* sql =
                "INSERT OR IGNORE INTO events (id, device_id, session_id, seq, name, client_time, sent_at, "
                "received_at, properties) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
            // Prepared after Migrate, since compiling it needs the events table to exist.
            if (sqlite3_prepare_v2(db_, sql, -1, &insert_, nullptr) != SQLITE_OK)
                Fail("cannot prepare the insert");
        } else {
            // Reading never migrates. An older file, or one without a schema (version 0), is
            // accepted, and only a newer one is turned away.
            int version = SchemaVersion();
            if (version > LatestSchemaVersion())
                throw StoreError(path + " has schema version " + std::to_string(version) +
                                 ", newer than this program knows (" + std::to_string(LatestSchemaVersion()) +
                                 ")");
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so both handles are released
        // here. The statement goes first: sqlite3_close refuses to close a connection that still
        // has one.
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
}

void SqliteStore::SwitchToWal() {
    // The switch needs the file to itself, and SQLite does not wait for that: another connection
    // opening the same new file at the same moment is waited for here.
    for (int attempt = 0;; ++attempt) {
        Statement wal;
        if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &wal.stmt, nullptr) != SQLITE_OK)
            Fail("cannot switch to write-ahead logging");
        const int rc = sqlite3_step(wal.stmt);
        if (rc == SQLITE_ROW && Column(wal.stmt, 0) == "wal") return;
        // Attempts count from 0, so a file that stays busy fails on the 201st try, after 200
        // pauses of 25 ms, or 5 seconds of sleep.
        if (rc != SQLITE_BUSY || attempt == 200) Fail("cannot switch to write-ahead logging");
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

// Reads the connection's latest error, so call it before another SQLite call can replace the
// message.
void SqliteStore::Fail(const std::string& what) const {
    throw StoreError(path_ + ": " + what + ": " + sqlite3_errmsg(db_));
}

void SqliteStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied first, because SQLite allocated it and it must be given back with
        // sqlite3_free before the throw.
        std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StoreError(path_ + ": " + why);
    }
}

bool SqliteStore::HasTable(const char* name) {
    Statement query;
    if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1,
                           &query.stmt, nullptr) != SQLITE_OK)
        Fail("cannot read the schema");
    sqlite3_bind_text(query.stmt, 1, name, -1, SQLITE_STATIC);
    int rc = sqlite3_step(query.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot read the schema");
    return rc == SQLITE_ROW;
}

int SqliteStore::SchemaVersion() {
    if (!HasTable("schema_migrations")) return 0;
    Statement query;
    // max() over an empty table is NULL, which coalesce turns into 0. The query therefore yields a
    // row even before the first migration is recorded.
    if (sqlite3_prepare_v2(db_, "SELECT coalesce(max(version), 0) FROM schema_migrations", -1, &query.stmt,
                           nullptr) != SQLITE_OK ||
        sqlite3_step(query.stmt) != SQLITE_ROW)
        Fail("cannot read the schema version");
    return sqlite3_column_int(query.stmt, 0);
}

void SqliteStore::Migrate() {
    // One writer at a time holds the file while the schema changes.
    Exec("BEGIN IMMEDIATE");
    try {
        Exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT "
            "NULL, applied_at INTEGER NOT NULL)");
        // Read inside the transaction. When two processes start together, the second waits at
        // BEGIN IMMEDIATE and then sees the version the first one committed, so no migration runs
        // twice.
        int version = SchemaVersion();
        if (version > LatestSchemaVersion())
            throw StoreError(path_ + " has schema version " + std::to_string(version) +
                             ", newer than this program knows (" + std::to_string(LatestSchemaVersion()) +
                             ")");
        for (const auto& migration : Migrations(Dialect::Sqlite)) {
            // With version 0 stored, migration 1 runs and is recorded; with 1 stored it is
            // skipped. Table creation is transactional in SQLite, so a failure leaves neither the
            // table nor its record.
            if (migration.version <= version) continue;
            for (auto statement : migration.statements)
                Exec(std::string(statement).c_str());
            Statement record;
            if (sqlite3_prepare_v2(db_, "INSERT INTO schema_migrations VALUES (?, ?, ?)", -1, &record.stmt,
                                   nullptr) != SQLITE_OK)
                Fail("cannot record a migration");
            sqlite3_bind_int(record.stmt, 1, migration.version);
            sqlite3_bind_text(record.stmt, 2, migration.description.data(),
                              static_cast<int>(migration.description.size()), SQLITE_STATIC);
            sqlite3_bind_int64(record.stmt, 3, NowMs());
            if (sqlite3_step(record.stmt) != SQLITE_DONE) Fail("cannot record a migration");
        }
        Exec("COMMIT");
    } catch (...) {
        // Called directly rather than through Exec, so that a failing rollback cannot throw and
        // hide the first error.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Stores all batches in one transaction, so they share one commit and its wait for the disk, and
// either all are kept or none. Returns how many events were not there before.
std::size_t SqliteStore::Write(const std::vector<IncomingBatch>& batches) {
    if (!insert_) throw StoreError(path_ + ": opened for reading only");
    Exec("BEGIN IMMEDIATE");
    std::size_t fresh = 0;
    try {
        for (const auto& incoming : batches) {
            const Wire::Batch& batch = *incoming.batch;
            for (const auto& event : batch.events) {
                const std::string properties = PropertiesJson(event.properties);
                // SQLITE_STATIC makes SQLite keep the pointer instead of copying. That holds
                // because the batch outlives the step below, and every parameter is bound anew for
                // the next event.
                sqlite3_bind_text(insert_, 1, event.id.data(), static_cast<int>(event.id.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(insert_, 2, batch.deviceId.data(), static_cast<int>(batch.deviceId.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(insert_, 3, event.sessionId.data(),
                                  static_cast<int>(event.sessionId.size()), SQLITE_STATIC);
                sqlite3_bind_int64(insert_, 4, event.sequence);
                sqlite3_bind_text(insert_, 5, event.name.data(), static_cast<int>(event.name.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(insert_, 6, event.timeMs);
                sqlite3_bind_int64(insert_, 7, batch.sentAtMs);
                sqlite3_bind_int64(insert_, 8, incoming.receivedAtMs);
                sqlite3_bind_text(insert_, 9, properties.data(), static_cast<int>(properties.size()),
                                  SQLITE_TRANSIENT);
                int rc = sqlite3_step(insert_);
                // A stepped statement must be reset before it can be bound again. Resetting after
                // a failed step reports the same error, so Fail still finds the right message.
                sqlite3_reset(insert_);
                if (rc != SQLITE_DONE) Fail("cannot store an event");
                // An insert ignored because its id is already stored changes 0 rows. Three events
                // of which one was sent before add 2.
                fresh += static_cast<std::size_t>(sqlite3_changes(db_));
            }
        }
        Exec("COMMIT");
    } catch (...) {
        sqlite3_reset(insert_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return fresh;
}

// Hands over one row at a time while the query is open, so the table is never held in memory as a
// whole. There is no ORDER BY: visit must not rely on the order of events.
void SqliteStore::Scan(const std::function<void(const StoredEvent&)>& visit) {
    if (!HasTable("events")) return;
    Statement query;
    if (sqlite3_prepare_v2(db_,
                           "SELECT device_id, session_id, seq, name, client_time, properties FROM events", -1,
                           &query.stmt, nullptr) != SQLITE_OK)
        Fail("cannot read the events");
    int rc;
    while ((rc = sqlite3_step(query.stmt)) == SQLITE_ROW) {
        StoredEvent event;
        event.deviceId = Column(query.stmt, 0);
        event.sessionId = Column(query.stmt, 1);
        event.sequence = sqlite3_column_int64(query.stmt, 2);
        event.name = Column(query.stmt, 3);
        event.timeMs = sqlite3_column_int64(query.stmt, 4);
        event.properties = Column(query.stmt, 5);
        visit(event);
    }
    // The loop also ends on an error, and only SQLITE_DONE means that every row was seen.
    if (rc != SQLITE_DONE) Fail("cannot read the events");
}

std::int64_t SqliteStore::Count() {
    if (!HasTable("events")) return 0;
    Statement query;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM events", -1, &query.stmt, nullptr) != SQLITE_OK ||
        sqlite3_step(query.stmt) != SQLITE_ROW)
        Fail("cannot count the events");
    return sqlite3_column_int64(query.stmt, 0);
}

// Returns no rows, yet compiling the query needs a readable file with an events table, so it
// throws StoreError when either is lacking.
void SqliteStore::Ping() {
    Exec("SELECT 1 FROM events LIMIT 0");
}

}  // namespace collector
