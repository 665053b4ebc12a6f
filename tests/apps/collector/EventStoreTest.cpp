// Both stores against the same expectations: one copy per id however it arrives, durable writes
// visible to other connections, migrations recorded and a newer schema refused.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "apps/collector/GroupCommitter.h"

#include "apps/collector/EventStore.h"
#include "apps/collector/Schema.h"
#include "tests/apps/collector/CollectorProcess.h"
#include "tests/apps/collector/TestBatches.h"

namespace {

using namespace collector;
using collector_testing::RandomId;

Wire::Batch MakeBatch(std::size_t events, const std::string& device = RandomId()) {
    Wire::Batch batch;
    batch.deviceId = device;
    batch.sentAtMs = 1718000000999;
    const std::string session = RandomId();
    for (std::size_t i = 0; i < events; ++i)
        batch.events.push_back({RandomId(),
                                "level_started",
                                1718000000000 + static_cast<std::int64_t>(i),
                                session,
                                static_cast<std::int64_t>(i + 1),
                                {{"levelID", static_cast<int>(i)}, {"s", std::string("a\"b")}}});
    return batch;
}

void Execute(const std::string& location, const std::string& sql) {
    if (IsPostgresLocation(location)) {
        PGconn* conn = PQconnectdb(location.c_str());
        PGresult* result = PQexec(conn, sql.c_str());
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
        return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(location.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class EventStoreTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (std::string(GetParam()) == "postgresql") {
            auto& server = collector_testing::SharedPostgres();
            if (!server.Missing().empty()) GTEST_SKIP() << server.Missing();
            location = server.NewDatabase();
        } else {
            location = (folder.Path() / "events.db").string();
        }
    }
    std::unique_ptr<EventStore> Open(OpenMode mode = OpenMode::Serve) { return OpenStore(location, mode); }

    collector_testing::TemporaryFolder folder{"fb-collector-store"};
    std::string location;
};

TEST_P(EventStoreTest, AnEventIsStoredOnceHoweverOftenAndThroughWhicheverConnection) {
    auto first = Open();
    auto second = Open();
    const Wire::Batch a = MakeBatch(30), b = MakeBatch(10);
    Wire::Batch overlap = MakeBatch(5);
    overlap.events.insert(overlap.events.end(), a.events.begin(), a.events.begin() + 10);
    EXPECT_EQ(first->Write({{&a, 1}}), 30u);
    EXPECT_EQ(second->Write({{&a, 2}}), 0u) << "a resend through another connection";
    EXPECT_EQ(second->Write({{&b, 3}, {&overlap, 3}, {&b, 3}}), 15u)
        << "grouped batches, a repeat inside the group";
    EXPECT_EQ(first->Count(), 45);

    // What was written reads back whole; nothing of the second copies replaced the first.
    std::set<std::string> seen;
    std::size_t matched = 0;
    Open(OpenMode::Read)->Scan([&](const StoredEvent& event) {
        seen.insert(std::string(event.sessionId) + "/" + std::to_string(event.sequence));
        if (event.deviceId == a.deviceId && event.sessionId == a.events[3].sessionId && event.sequence == 4) {
            EXPECT_EQ(event.name, "level_started");
            EXPECT_EQ(event.timeMs, a.events[3].timeMs);
            EXPECT_EQ(event.properties, R"({"levelID":3,"s":"a\"b"})");
            ++matched;
        }
    });
    EXPECT_EQ(seen.size(), 45u);
    EXPECT_EQ(matched, 1u);
}

TEST_P(EventStoreTest, ConnectionsWritingTheSameBatchesAtOnceKeepOneCopyEach) {
    std::vector<Wire::Batch> batches;
    for (int i = 0; i < 20; ++i)
        batches.push_back(MakeBatch(50));
    // Each writer sends every batch, in its own order and groups, as collectors behind a balancer would.
    std::vector<std::thread> writers;
    std::vector<std::string> errors(4);
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            try {
                auto store = Open();
                for (std::size_t i = 0; i < batches.size(); i += 2) {
                    const std::size_t x = w % 2 ? batches.size() - 1 - i : i, y = w % 2 ? x - 1 : x + 1;
                    store->Write({{&batches[x], w}, {&batches[y], w}});
                }
            } catch (const std::exception& e) {
                errors[static_cast<std::size_t>(w)] = e.what();
            }
        });
    for (auto& t : writers)
        t.join();
    for (const auto& e : errors)
        EXPECT_EQ(e, "");
    EXPECT_EQ(Open(OpenMode::Read)->Count(), 1000);
}

TEST_P(EventStoreTest, MigrationsAreAppliedOnceAndANewerSchemaIsRefused) {
    {
        auto store = Open();
        EXPECT_EQ(store->SchemaVersion(), LatestSchemaVersion());
    }
    EXPECT_EQ(Open()->SchemaVersion(), LatestSchemaVersion()) << "opening again applies nothing twice";
    Execute(location, "INSERT INTO schema_migrations VALUES (" + std::to_string(LatestSchemaVersion() + 1) +
                          ", 'from a later collector', 0)");
    for (auto mode : {OpenMode::Serve, OpenMode::Read}) {
        try {
            Open(mode);
            ADD_FAILURE() << "a schema newer than the program was used";
        } catch (const StoreError& error) {
            EXPECT_NE(std::string(error.what()).find("newer than this program knows"), std::string::npos)
                << error.what();
        }
    }
}

TEST_P(EventStoreTest, ReadingADatabaseWithoutEventsChangesNothing) {
    if (!IsPostgresLocation(location)) {
        EXPECT_THROW(Open(OpenMode::Read), StoreError) << "no file: nothing to read, and none is made";
        EXPECT_FALSE(std::filesystem::exists(location));
        Execute(location, "CREATE TABLE unrelated (x INTEGER)");
    }
    auto store = Open(OpenMode::Read);
    EXPECT_EQ(store->SchemaVersion(), 0);
    EXPECT_EQ(store->Count(), 0);
    int visited = 0;
    store->Scan([&](const StoredEvent&) { ++visited; });
    EXPECT_EQ(visited, 0);
    EXPECT_EQ(Open(OpenMode::Read)->SchemaVersion(), 0) << "reading made no schema";
}

std::string DatabaseName(const ::testing::TestParamInfo<const char*>& database) {
    return database.param;
}

INSTANTIATE_TEST_SUITE_P(Databases, EventStoreTest, ::testing::Values("sqlite", "postgresql"), DatabaseName);

// A store that fails its first `failures` writes, then keeps what it is given.
class FlakyStore final : public EventStore {
  public:
    explicit FlakyStore(int failures) : failures_(failures) {}
    std::size_t Write(const std::vector<IncomingBatch>& batches) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a disk flush
        std::lock_guard lock(mutex_);
        groups.push_back(batches.size());
        if (failures_ > 0) {
            --failures_;
            throw StoreError("the disk is full");
        }
        for (const auto& b : batches)
            stored += b.batch->events.size();
        return 0;
    }
    void Scan(const std::function<void(const StoredEvent&)>&) override {}
    std::int64_t Count() override { return 0; }
    void Ping() override {}
    int SchemaVersion() override { return LatestSchemaVersion(); }

    std::mutex mutex_;
    std::vector<std::size_t> groups;
    std::size_t stored = 0;

  private:
    int failures_;
};

TEST(GroupCommitterTest, BatchesWaitingTogetherShareACommitAndAFailedCommitFailsEachOfThem) {
    auto owned = std::make_unique<FlakyStore>(1);
    FlakyStore& store = *owned;
    std::vector<std::unique_ptr<EventStore>> writers;
    writers.push_back(std::move(owned));
    GroupCommitter committer(std::move(writers), 450);
    std::vector<Wire::Batch> batches;
    for (int i = 0; i < 160; ++i)
        batches.push_back(MakeBatch(100));
    std::atomic<int> failed{0}, done{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 16; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                try {
                    committer.Commit(batches[static_cast<std::size_t>(t * 10 + i)], 1);
                    ++done;
                } catch (const StoreError&) {
                    ++failed;
                }
            }
        });
    for (auto& t : senders)
        t.join();
    const GroupCommitter::Totals totals = committer.Counts();
    EXPECT_EQ(done + failed, 160);
    EXPECT_GE(failed, 1) << "every batch of the failed commit hears of it";
    EXPECT_EQ(static_cast<std::size_t>(failed), store.groups.front());
    EXPECT_EQ(store.stored, static_cast<std::size_t>(done) * 100);
    EXPECT_EQ(totals.failures, 1u);
    EXPECT_LT(totals.commits, 160u / 2) << "sixteen waiting senders share commits";
    for (std::size_t group : store.groups)
        EXPECT_LE(group, 4u) << "a commit holds at most 450 events: four batches of 100";
}

TEST(EventStoreLocationTest, PasswordsNeverReachTheLog) {
    const std::pair<const char*, const char*> cases[] = {
        {"events.db", "events.db"},
        {"/var/lib/fb/events.db", "/var/lib/fb/events.db"},
        {"postgresql://fb@db.example/events", "postgresql://fb@db.example/events"},
        {"postgresql://fb:secret@db.example:5432/events", "postgresql://fb:****@db.example:5432/events"},
        {"postgres://fb:p%40ss@db.example/events", "postgres://fb:****@db.example/events"},
        {"postgresql://fb:a:b@c@db.example/events", "postgresql://fb:****@db.example/events"},
        {"postgresql://db.example/events?user=fb&password=secret&sslmode=require",
         "postgresql://db.example/events?user=fb&password=****&sslmode=require"},
        {"postgresql://db.example/events?password=secret", "postgresql://db.example/events?password=****"},
    };
    for (const auto& [location, logged] : cases)
        EXPECT_EQ(RedactLocation(location), logged);
    EXPECT_TRUE(IsPostgresLocation("postgres://x"));
    EXPECT_FALSE(IsPostgresLocation("postgresql.db"));
}

}  // namespace
