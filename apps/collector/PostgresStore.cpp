/*
 * Keeps events in PostgreSQL through a single libpq connection, conn_, which the methods share
 * without a lock, so calls must not overlap. Construction connects and then either migrates the
 * schema or just checks that it isn't too new. Write runs WriteOnce in a transaction and repeats
 * it after passing failures; the reading methods reconnect if needed but don't retry. Exec turns
 * an unexpected result into a PgError, whose SQLSTATE decides whether Write tries again.
 */
#include "apps/collector/PostgresStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "apps/collector/Schema.h"

namespace collector {
namespace {

// Any number that is the same in every collector: it serialises their migrations.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7140233111)";
// Rows per INSERT statement: 9 parameters each, well under the protocol's 65535.
constexpr std::size_t kRowsPerStatement = 1000;

// A failed statement with its SQLSTATE, so that deadlocks and lost connections can be told apart.
class PgError : public StoreError {
  public:
    // `state` is empty when the server sent no code, as with a connection that broke.
    PgError(const std::string& message, std::string state) : StoreError(message), state(std::move(state)) {}
    std::string state;
};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// libpq ends its messages with a newline, which would break up the text they are put into. Null
// becomes an empty string.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

// Owns a libpq result and clears it once. Moving leaves null behind, which PQclear ignores. Text
// obtained through PQgetvalue lives only as long as this object.
class PostgresStore::Result {
  public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }

  private:
    PGresult* result_;
};

PostgresStore::PostgresStore(const std::string& location, OpenMode mode)
    : location_(location), redacted_(RedactLocation(location)) {
    Connect();
    try {
        // Other modes leave the schema as it is. An older version is accepted, and so is a
        // database without the migrations table, which counts as version 0.
        if (mode == OpenMode::Serve) {
            Migrate();
        } else {
            int version = SchemaVersion();
            if (version > LatestSchemaVersion())
                throw StoreError(redacted_ + " has schema version " + std::to_string(version) +
                                 ", newer than this program knows (" + std::to_string(LatestSchemaVersion()) +
                                 ")");
        }
    } catch (...) {
        // The destructor doesn't run when the constructor throws, so the connection is closed
        // here.
        PQfinish(conn_);
        throw;
    }
}

PostgresStore::~PostgresStore() {
    PQfinish(conn_);
}

// Also used to reconnect, so it drops the old connection first. Session settings die with a
// connection, which is why they are made here and not once in the constructor. Error texts use
// redacted_, never location_.
void PostgresStore::Connect() {
    PQfinish(conn_);
    conn_ = PQconnectdb(location_.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the message together with the connection.
        std::string why = conn_ ? Trimmed(PQerrorMessage(conn_)) : "out of memory";
        PQfinish(conn_);
        // Cleared so that the destructor doesn't finish it twice and EnsureConnected sees that a
        // new connection is needed.
        conn_ = nullptr;
        throw StoreError("cannot connect to " + redacted_ + ": " + why);
    }
    // Notices (such as "relation already exists, skipping") are not the collector's business.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // An acknowledged batch must be on the server's disk, whatever the server's default is.
    Exec("SET synchronous_commit = on", PGRES_COMMAND_OK);
}

// PQstatus reports what libpq already knows and doesn't ask the server. A connection that has died
// unnoticed passes this test, and the next statement fails.
void PostgresStore::EnsureConnected() {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) Connect();
}

// `expected` separates statements that return rows (PGRES_TUPLES_OK) from those that don't
// (PGRES_COMMAND_OK); any other status throws. The result itself can be null, for example when
// memory runs out, and then there is no SQLSTATE to read.
PostgresStore::Result PostgresStore::Exec(const std::string& sql, int expected) {
    Result result(PQexec(conn_, sql.c_str()));
    if (!result.get() || PQresultStatus(result.get()) != expected) {
        const char* state = result.get() ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        throw PgError(redacted_ + ": " + Trimmed(PQerrorMessage(conn_)), state ? state : "");
    }
    return result;
}

int PostgresStore::SchemaVersion() {
    EnsureConnected();
    Result exists = Exec("SELECT to_regclass('schema_migrations') IS NOT NULL", PGRES_TUPLES_OK);
    // to_regclass gives NULL for a missing table where a plain SELECT would raise an error.
    // Booleans arrive as the text "t" or "f".
    if (std::string(PQgetvalue(exists.get(), 0, 0)) != "t") return 0;
    Result version = Exec("SELECT coalesce(max(version), 0) FROM schema_migrations", PGRES_TUPLES_OK);
    return std::atoi(PQgetvalue(version.get(), 0, 0));
}

// Everything happens in one transaction, and PostgreSQL rolls back table changes too, so a failure
// leaves the old schema and version.
void PostgresStore::Migrate() {
    Exec("BEGIN", PGRES_COMMAND_OK);
    try {
        // Must come before the version is read: a second collector waits here until the first
        // commits, then finds the new version and has nothing to do. The lock is released when the
        // transaction ends.
        Exec(kMigrationLock, PGRES_TUPLES_OK);
        Exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, description TEXT NOT "
            "NULL, applied_at BIGINT NOT NULL)",
            PGRES_COMMAND_OK);
        Result current = Exec("SELECT coalesce(max(version), 0) FROM schema_migrations", PGRES_TUPLES_OK);
        int version = std::atoi(PQgetvalue(current.get(), 0, 0));
        if (version > LatestSchemaVersion())
            throw StoreError(redacted_ + " has schema version " + std::to_string(version) +
                             ", newer than this program knows (" + std::to_string(LatestSchemaVersion()) +
                             ")");
        for (const auto& migration : Migrations(Dialect::Postgres)) {
            // With version 2 recorded, migrations 1 and 2 are skipped and 3 is run. This relies on
            // the list being in ascending order.
            if (migration.version <= version) continue;
            for (auto statement : migration.statements)
                Exec(std::string(statement), PGRES_COMMAND_OK);
            // Named variables because `values` holds bare pointers into them until the statement
            // has run.
            const std::string number = std::to_string(migration.version), at = std::to_string(NowMs());
            const std::string description(migration.description);
            const char* values[] = {number.c_str(), description.c_str(), at.c_str()};
            Result record(PQexecParams(conn_, "INSERT INTO schema_migrations VALUES ($1, $2, $3)", 3, nullptr,
                                       values, nullptr, nullptr, 0));
            if (PQresultStatus(record.get()) != PGRES_COMMAND_OK)
                throw StoreError(redacted_ +
                                 ": cannot record a migration: " + Trimmed(PQerrorMessage(conn_)));
        }
        Exec("COMMIT", PGRES_COMMAND_OK);
    } catch (...) {
        // Sent directly, not through Exec, so that a failing ROLLBACK can't replace the error
        // being reported.
        PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

// Makes at most four attempts, with pauses of 10, 20 and 30 ms between them. If the connection
// drops during COMMIT, the events may already be stored; the repeat then skips them, and they are
// missing from the returned count.
std::size_t PostgresStore::Write(const std::vector<IncomingBatch>& batches) {
    // A deadlock or a serialisation failure is the database asking for the same work again; a lost
    // connection may be a restarted server. Inserting an id twice is harmless, so both are retried.
    for (int attempt = 1;; ++attempt) {
        try {
            EnsureConnected();
            return WriteOnce(batches);
        } catch (const PgError& error) {
            // Errors outside these cases would only repeat, so they are thrown at once. PQstatus
            // reports a bad connection for null as well.
            const bool again =
                error.state == "40P01" || error.state == "40001" || PQstatus(conn_) != CONNECTION_OK;
            // On a live connection the failed transaction is still open and would reject the next
            // attempt's statements.
            if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
            if (!again || attempt == 4) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
        } catch (const StoreError&) {
            if (attempt == 4) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
        }
    }
}

// Returns how many events were new. The rows point into `batches`, which must stay unchanged
// during the call. With no events it commits an empty transaction and returns 0.
std::size_t PostgresStore::WriteOnce(const std::vector<IncomingBatch>& batches) {
    struct Row {
        const Wire::Event* event;
        const IncomingBatch* incoming;
    };
    std::vector<Row> rows;
    for (const auto& incoming : batches)
        for (const auto& event : incoming.batch->events)
            rows.push_back({&event, &incoming});
    // Sorting makes concurrent writers insert shared ids in the same order, so they are less
    // likely to deadlock. Because it is stable, the first occurrence of an id is the one unique
    // keeps: ids b, a, b become a, b, b and then a, b with the earlier b.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.event->id < b.event->id; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const Row& a, const Row& b) { return a.event->id == b.event->id; }),
               rows.end());

    Exec("BEGIN", PGRES_COMMAND_OK);
    std::size_t fresh = 0;
    std::vector<std::string> texts;
    std::vector<const char*> values;
    // 2500 rows go out as statements of 1000, 1000 and 500, all in the one transaction.
    for (std::size_t start = 0; start < rows.size(); start += kRowsPerStatement) {
        const std::size_t count = std::min(kRowsPerStatement, rows.size() - start);
        std::string sql =
            "INSERT INTO events (id, device_id, session_id, seq, name, client_time, sent_at, received_at, "
            "properties) VALUES ";
        texts.clear();
        values.clear();
        texts.reserve(count * 5);
        for (std::size_t i = 0; i < count; ++i) {
            const Row& row = rows[start + i];
            const Wire::Event& event = *row.event;
            texts.push_back(std::to_string(event.sequence));
            texts.push_back(std::to_string(event.timeMs));
            texts.push_back(std::to_string(row.incoming->batch->sentAtMs));
            texts.push_back(std::to_string(row.incoming->receivedAtMs));
            texts.push_back(PropertiesJson(event.properties));
        }
        // A second loop because `values` takes pointers into `texts`: had that vector still been
        // growing, a reallocation could have left them dangling.
        for (std::size_t i = 0; i < count; ++i) {
            const Row& row = rows[start + i];
            // Row 0 uses $1 to $9 and row 1 uses $10 to $18. The values appended below must keep
            // the column order of the INSERT.
            const std::size_t p = i * 9;
            sql += i ? ",(" : "(";
            for (std::size_t k = 1; k <= 9; ++k) {
                sql += '$';
                sql += std::to_string(p + k);
                sql += k < 9 ? ',' : ')';
            }
            const std::string* numbers = &texts[i * 5];
            values.insert(values.end(),
                          {row.event->id.c_str(), row.incoming->batch->deviceId.c_str(),
                           row.event->sessionId.c_str(), numbers[0].c_str(), row.event->name.c_str(),
                           numbers[1].c_str(), numbers[2].c_str(), numbers[3].c_str(), numbers[4].c_str()});
        }
        sql += " ON CONFLICT (id) DO NOTHING";
        // No parameter types are given, so the server derives them from the columns, and every
        // value travels as text.
        Result result(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0));
        if (!result.get() || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            const char* state = result.get() ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
            throw PgError(redacted_ + ": cannot store events: " + Trimmed(PQerrorMessage(conn_)),
                          state ? state : "");
        }
        // PQcmdTuples gives the rows really inserted: if 2 of 1000 ids were there already, it is
        // "998".
        fresh += std::strtoull(PQcmdTuples(result.get()), nullptr, 10);
    }
    Result commit = Exec("COMMIT", PGRES_COMMAND_OK);
    // PostgreSQL answers COMMIT in a failed transaction with a successful ROLLBACK, so the status
    // alone doesn't prove that anything was stored; the command tag does.
    if (std::string(PQcmdStatus(commit.get())) != "COMMIT")
        throw PgError(redacted_ + ": the transaction was rolled back", "");
    return fresh;
}

// Reads through a cursor so that only one portion of the table is in memory. The cursor needs the
// open transaction, so `visit` must not call Write on this store, whose COMMIT would end both. An
// exception from `visit` rolls back and passes through.
void PostgresStore::Scan(const std::function<void(const StoredEvent&)>& visit) {
    EnsureConnected();
    Result exists = Exec("SELECT to_regclass('events') IS NOT NULL", PGRES_TUPLES_OK);
    if (std::string(PQgetvalue(exists.get(), 0, 0)) != "t") return;
    Exec("BEGIN", PGRES_COMMAND_OK);
    try {
        Exec(
            "DECLARE event_scan NO SCROLL CURSOR FOR SELECT device_id, session_id, seq, name, client_time, "
            "properties FROM events",
            PGRES_COMMAND_OK);
        for (;;) {
            // 45000 events take four fetches: 20000, 20000, 5000 and an empty one that ends the
            // loop.
            Result rows = Exec("FETCH FORWARD 20000 FROM event_scan", PGRES_TUPLES_OK);
            const int count = PQntuples(rows.get());
            if (count == 0) break;
            PGresult* r = rows.get();
            // The views point into this portion's result, which is freed at the end of each round.
            auto text = [r](int row, int column) {
                return std::string_view(PQgetvalue(r, row, column),
                                        static_cast<std::size_t>(PQgetlength(r, row, column)));
            };
            for (int row = 0; row < count; ++row) {
                StoredEvent event;
                event.deviceId = text(row, 0);
                event.sessionId = text(row, 1);
                event.sequence = std::strtoll(PQgetvalue(r, row, 2), nullptr, 10);
                event.name = text(row, 3);
                event.timeMs = std::strtoll(PQgetvalue(r, row, 4), nullptr, 10);
                event.properties = text(row, 5);
                visit(event);
            }
        }
        Exec("COMMIT", PGRES_COMMAND_OK);
    } catch (...) {
        if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

// A database whose events table doesn't exist yet counts as empty rather than failing.
std::int64_t PostgresStore::Count() {
    EnsureConnected();
    Result exists = Exec("SELECT to_regclass('events') IS NOT NULL", PGRES_TUPLES_OK);
    if (std::string(PQgetvalue(exists.get(), 0, 0)) != "t") return 0;
    Result count = Exec("SELECT count(*) FROM events", PGRES_TUPLES_OK);
    return std::strtoll(PQgetvalue(count.get(), 0, 0), nullptr, 10);
}

// LIMIT 0 fetches no rows, yet the server must still find the table and allow reading it. Failure
// throws, without a retry.
void PostgresStore::Ping() {
    EnsureConnected();
    Exec("SELECT 1 FROM events LIMIT 0", PGRES_TUPLES_OK);
}

}  // namespace collector
