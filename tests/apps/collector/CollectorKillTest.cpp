// The collector program killed with SIGKILL while clients send, and started again: no acknowledged
// event is lost, none is stored twice, resent batches are accepted again. On PostgreSQL also two
// collectors side by side receiving the same batches.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "tests/apps/collector/CollectorProcess.h"
#include "tests/apps/collector/TestBatches.h"

namespace {

using namespace collector_testing;
using nlohmann::json;

// One client's batch: its body and ids.
struct SentBatch {
    std::string body;
    std::vector<std::string> ids;
};

SentBatch NewBatch(const std::string& device, const std::string& session, long long& seq, int events) {
    SentBatch batch;
    std::vector<json> list;
    for (int i = 0; i < events; ++i) {
        batch.ids.push_back(RandomId());
        ++seq;
        list.push_back(
            Event(batch.ids.back(), "level_started", session, seq, 1718000000000 + seq, {{"levelID", 1}}));
    }
    batch.body = Body(device, list);
    return batch;
}

// Sends until acknowledged (any failure: wait a little and send again, as the game's client does).
// Returns how many attempts it took.
int SendUntilAcknowledged(int port, const SentBatch& batch, const std::atomic<bool>& giveUp) {
    for (int attempt = 1;; ++attempt) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(std::chrono::seconds(2));
        client.set_read_timeout(std::chrono::seconds(5));
        auto result = client.Post("/v1/events", {{"X-Api-Key", kKey}}, batch.body, "application/json");
        if (result && result->status == 200) {
            const AckIds ack = ReadAck(result->body);
            if (ack.accepted == batch.ids) return attempt;
            ADD_FAILURE() << "a partial acknowledgement: " << result->body;
            return attempt;
        }
        if (giveUp) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class CollectorKillTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (std::string(GetParam()) == "postgresql") {
            auto& server = SharedPostgres();
            if (!server.Missing().empty()) GTEST_SKIP() << server.Missing();
            database = server.NewDatabase();
        } else {
            database = (folder.Path() / "events.db").string();
        }
    }

    std::set<std::string> StoredIds() {
        std::set<std::string> ids;
        for (const auto& row : StoredRows(database))
            EXPECT_TRUE(ids.insert(row.id).second) << "stored twice: " << row.id;
        return ids;
    }

    TemporaryFolder folder{"fb-collector-kill"};
    std::string database;
};

TEST_P(CollectorKillTest, KilledDuringRequestsItLosesNoAcknowledgedEventAndCountsNoneTwice) {
    CollectorProcess collector({database, folder.Path() / "logs"});
    std::mutex mutex;
    std::set<std::string> acknowledged, sent;
    std::atomic<bool> killing{true}, giveUp{false};
    std::atomic<int> resends{0}, retried{0};

    // Eight clients, each sending batches of 25 one after another until the kills are over, and
    // sending every third acknowledged batch once more, as a client does whose answer was lost.
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            const std::string device = RandomId(), session = RandomId();
            long long seq = 0;
            for (int n = 0; killing || n < 3; ++n) {
                SentBatch batch = NewBatch(device, session, seq, 25);
                {
                    std::lock_guard lock(mutex);
                    sent.insert(batch.ids.begin(), batch.ids.end());
                }
                const int attempts = SendUntilAcknowledged(collector.Port(), batch, giveUp);
                if (attempts < 0) return;
                if (attempts > 1) ++retried;
                {
                    std::lock_guard lock(mutex);
                    acknowledged.insert(batch.ids.begin(), batch.ids.end());
                }
                if (n % 3 == 2 && SendUntilAcknowledged(collector.Port(), batch, giveUp) > 0) ++resends;
            }
        });

    // Killed at random moments; before each start again, everything acknowledged so far is stored.
    std::mt19937 random{std::random_device{}()};
    for (int kill = 0; kill < 6; ++kill) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 250));
        collector.Kill();
        std::set<std::string> before;
        {
            std::lock_guard lock(mutex);
            before = acknowledged;
        }
        const std::set<std::string> stored = StoredIds();
        for (const auto& id : before)
            ASSERT_TRUE(stored.count(id)) << "an acknowledged event was lost in kill " << kill + 1;
        collector.Start();
    }
    killing = false;
    for (auto& t : clients)
        t.join();

    EXPECT_EQ(collector.Starts(), 7);
    EXPECT_GT(retried, 0) << "some requests were cut off by a kill and sent again";
    EXPECT_GT(resends, 0);
    const std::set<std::string> stored = StoredIds();
    EXPECT_EQ(acknowledged, sent) << "every batch was acknowledged in the end";
    EXPECT_EQ(stored, sent) << "each sent event is stored, once, and nothing else";
    EXPECT_EQ(collector.Log().find(kKey), std::string::npos) << "the key is never logged";
}

std::string DatabaseName(const ::testing::TestParamInfo<const char*>& database) {
    return database.param;
}

INSTANTIATE_TEST_SUITE_P(Databases, CollectorKillTest, ::testing::Values("sqlite", "postgresql"),
                         DatabaseName);

TEST(CollectorSideBySideTest, TwoCollectorsOnOneDatabaseStoreABatchSentToBothOnce) {
    auto& server = SharedPostgres();
    if (!server.Missing().empty()) GTEST_SKIP() << server.Missing();
    TemporaryFolder folder("fb-collector-pair");
    const std::string database = server.NewDatabase();
    CollectorProcess first({database, folder.Path() / "first"});
    CollectorProcess second({database, folder.Path() / "second"});
    const std::string device = RandomId(), session = RandomId();
    long long seq = 0;
    std::set<std::string> sent;
    std::atomic<bool> never{false};
    for (int b = 0; b < 20; ++b) {
        const SentBatch batch = NewBatch(device, session, seq, 100);
        sent.insert(batch.ids.begin(), batch.ids.end());
        // Both at once, as when a client's first attempt timed out at one and its resend went to the other.
        std::thread a([&] { EXPECT_EQ(SendUntilAcknowledged(first.Port(), batch, never), 1); });
        std::thread c([&] { EXPECT_EQ(SendUntilAcknowledged(second.Port(), batch, never), 1); });
        a.join();
        c.join();
    }
    std::set<std::string> stored;
    for (const auto& row : StoredRows(database))
        EXPECT_TRUE(stored.insert(row.id).second) << "stored twice: " << row.id;
    EXPECT_EQ(stored, sent);
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(second.Terminate(), 0);
}

}  // namespace
