// The collector under load on loopback, beside the database alone.
//
//   Ingest/<db>      16 clients, each sending batches of 100 events over a kept-alive connection, as
//                    fast as the acknowledgements come: events per second, and the acknowledgement
//                    latency (median and 99th percentile) of the batches.
//   BareInsert/<db>  one loop storing the same batches straight into the same database, each batch
//                    its own durable transaction (what the collector promises for every batch).
//   Report/sqlite    the report (figures and HTML page) over a database of one million events.
//
// PostgreSQL runs in a throwaway server started here (the tests' own); without its programs those
// cases are skipped.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "apps/collector/EventStore.h"
#include "apps/collector/Report.h"
#include "tests/apps/collector/CollectorProcess.h"
#include "tests/apps/collector/TestBatches.h"

namespace {

namespace fs = std::filesystem;
using namespace collector;
using collector_testing::RandomId;

// One iteration of Ingest or BareInsert therefore stores 16 × 25 = 400 batches, or 40,000 events.
constexpr int kClients = 16;
constexpr int kBatchEvents = 100;
constexpr int kBatchesPerClient = 25;

// A fresh database of the kind asked for: a SQLite file in the build folder, or a new database in
// the throwaway PostgreSQL server. Empty when PostgreSQL cannot be had.
std::string FreshDatabase(const std::string& kind, const std::string& name) {
    if (kind == "postgresql") {
        auto& server = collector_testing::SharedPostgres();
        return server.Missing().empty() ? server.NewDatabase() : std::string();
    }
    const fs::path file = fs::path(FB_BENCH_DATA_DIR) / (name + ".db");
    // SQLite keeps its write-ahead log and shared-memory index beside the database; leftovers must
    // go with it, or they would meet a new file they don't belong to. Removing a file that isn't
    // there is no error.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    return file.string();
}

// The sequence number is carried by the caller: passing the same `seq` again continues the
// session, so the first batch holds 1 to 100 and the second 101 to 200. Event times move on by one
// second per number, and the level cycles through 1 to 8 (7 gives 8, 8 gives 1).
Wire::Batch MakeBatch(const std::string& device, const std::string& session, std::int64_t& seq) {
    Wire::Batch batch;
    batch.deviceId = device;
    batch.sentAtMs = 1718000000000 + seq;
    for (int i = 0; i < kBatchEvents; ++i) {
        ++seq;
        batch.events.push_back({RandomId(),
                                i % 2 ? "level_completed" : "level_started",
                                1718000000000 + seq * 1000,
                                session,
                                seq,
                                {{"levelID", static_cast<int>(1 + seq % 8)}}});
    }
    return batch;
}

std::string BodyOf(const Wire::Batch& batch) {
    std::vector<std::string> lines;
    for (const auto& event : batch.events)
        lines.push_back(Wire::EncodeEvent(event));
    return Wire::EncodeBatch(batch.deviceId, batch.sentAtMs, {lines.begin(), lines.end()});
}

// Takes the values by copy, so sorting leaves the caller's order alone. The rank is rounded down
// without interpolation: for 1,200 latencies, q = 0.99 gives 0.99 × 1199 = 1187.01, hence index
// 1187. `q` must lie between 0 and 1.
double Percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

// The database and the server are set up once, so later iterations add to what earlier ones
// stored. Each iteration prepares its request bodies untimed, then times the client threads from
// their creation to their join.
void Ingest(benchmark::State& state, const std::string& kind) {
    const std::string database = FreshDatabase(kind, "ingest");
    if (database.empty()) {
        state.SkipWithError("PostgreSQL's server programs are not installed");
        return;
    }
    auto config = collector_testing::InProcessCollector::Config(database);
    collector_testing::InProcessCollector server(config);
    std::vector<double> latencies;
    // Set by any client thread and read after the joins; one bad answer marks the whole run as
    // failed, though the remaining batches are still sent.
    std::atomic<bool> failed{false};
    std::int64_t events = 0;
    for (auto _ : state) {
        // Making ids and encoding the bodies is the clients' cost, not the collector's, so it
        // happens with the clock stopped.
        state.PauseTiming();
        std::vector<std::vector<std::string>> bodies(kClients);
        for (auto& client : bodies) {
            const std::string device = RandomId(), session = RandomId();
            std::int64_t seq = 0;
            for (int b = 0; b < kBatchesPerClient; ++b)
                client.push_back(BodyOf(MakeBatch(device, session, seq)));
        }
        // One list for each client, made before the threads start, so they record latencies
        // without a lock.
        std::vector<std::vector<double>> times(kClients);
        state.ResumeTiming();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                // A client for each thread gives each its own connection, which stays open across
                // its 25 batches.
                httplib::Client client("127.0.0.1", server.Port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);  // as libcurl, the game's transport, does
                client.set_read_timeout(std::chrono::seconds(30));
                for (const auto& body : bodies[static_cast<std::size_t>(c)]) {
                    const auto start = std::chrono::steady_clock::now();
                    // Post returns only when the answer is in, so a client has one batch under way
                    // at a time and at most 16 are in flight together.
                    auto result = client.Post("/v1/events", {{"X-Api-Key", collector_testing::kKey}}, body,
                                              "application/json");
                    // A transport failure leaves the result empty, so it is tested before the
                    // status is read.
                    if (!result || result->status != 200) failed = true;
                    times[static_cast<std::size_t>(c)].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
                }
            });
        for (auto& t : clients)
            t.join();
        events += kClients * kBatchesPerClient * kBatchEvents;
        for (const auto& t : times)
            latencies.insert(latencies.end(), t.begin(), t.end());
    }
    if (failed) state.SkipWithError("a batch was not acknowledged");
    // kIsRate divides the total by the measured time, which is wall time because the benchmark is
    // registered with UseRealTime.
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
    state.counters["ack_p50_ms"] = Percentile(latencies, 0.50);
    state.counters["ack_p99_ms"] = Percentile(latencies, 0.99);
}

// Stores the same number of batches as Ingest through the store directly, without HTTP, encoding
// or parallel clients, so the two rates can be compared.
void BareInsert(benchmark::State& state, const std::string& kind) {
    const std::string database = FreshDatabase(kind, "bare");
    if (database.empty()) {
        state.SkipWithError("PostgreSQL's server programs are not installed");
        return;
    }
    auto store = OpenStore(database, OpenMode::Serve);
    std::int64_t events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Wire::Batch> batches;
        const std::string device = RandomId(), session = RandomId();
        std::int64_t seq = 0;
        for (int b = 0; b < kClients * kBatchesPerClient; ++b)
            batches.push_back(MakeBatch(device, session, seq));
        state.ResumeTiming();
        // A group of one batch for each Write keeps every batch a write of its own; MillionEvents
        // passes groups of up to 100 instead.
        for (const auto& batch : batches)
            store->Write({{&batch, 1718000000000}});
        events += kClients * kBatchesPerClient * kBatchEvents;
    }
    state.counters["events_per_s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}

// A million events of 10,000 players: sessions of level attempts (a third of them lost, some with
// the +45 s offer), ads between levels. Made once and kept in the build folder.
std::string MillionEvents() {
    const fs::path file = fs::path(FB_BENCH_DATA_DIR) / "report-1m.db";
    // A kept file is reused only if it opens and holds exactly a million events. One left
    // half-filled by an interrupted run has fewer, and one that raises StoreError is ignored; both
    // are deleted and built again.
    if (fs::exists(file)) {
        try {
            if (OpenStore(file.string(), OpenMode::Read)->Count() == 1000000) return file.string();
        } catch (const StoreError&) {
        }
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    auto store = OpenStore(file.string(), OpenMode::Serve);
    // The fixed seed repeats the same times and outcomes on each rebuild; the ids come from
    // RandomId instead.
    std::mt19937 random(7);
    std::vector<Wire::Batch> pending;
    std::size_t total = 0;
    // The group only points at the batches in `pending`, so they may be cleared only after Write
    // has returned.
    auto flush = [&] {
        std::vector<IncomingBatch> group;
        for (const auto& b : pending)
            group.push_back({&b, 1718000000000});
        store->Write(group);
        pending.clear();
    };
    // One pass makes one player with one batch. The event total ends the loop, not a number of
    // players.
    for (int d = 0; total < 1000000; ++d) {
        Wire::Batch batch;
        batch.deviceId = RandomId();
        // A start on a whole second within a 30-day span, in milliseconds.
        std::int64_t time = 1718000000000 + static_cast<std::int64_t>(random() % (30 * 86400)) * 1000;
        int level = 1;
        // Does nothing once the total is reached, even in the middle of a session, so the count
        // comes out at exactly a million, as the reuse check above demands. Each event moves the
        // player's clock on by 5 to just under 65 seconds, which keeps the times rising within a
        // session.
        auto add = [&](const std::string& session, std::int64_t& seq, const char* name,
                       Wire::Properties p = {}) {
            if (total == 1000000) return;
            batch.events.push_back({RandomId(), name, time, session, ++seq, std::move(p)});
            time += 5000 + random() % 60000;
            ++total;
        };
        // The size is checked only between sessions, so a session once begun is finished: a batch
        // at 99 events can still grow to 111.
        for (int s = 0; s < 20 && batch.events.size() < 100; ++s) {
            const std::string session = RandomId();
            std::int64_t seq = 0;
            add(session, seq, "client_session_begin");
            if (s == 0) add(session, seq, "session_first");
            add(session, seq, "session_start", {{"sessionCount", s + 1}, {"customId", batch.deviceId}});
            for (int attempt = 0; attempt < 3; ++attempt) {
                add(session, seq, "level_started", {{"levelID", level}});
                // A lost attempt skips the completion and leaves the level as it is, so the next
                // attempt starts the same one: lost, won, won from level 1 starts levels 1, 1 and
                // 2.
                if (random() % 3 == 0) {
                    add(session, seq, "rewarded_started", {{"levelID", std::string("more_time")}});
                    if (random() % 2)
                        add(session, seq, "rewarded_complete", {{"levelID", std::string("more_time")}});
                    continue;
                }
                add(session, seq, "interstitial_started", {{"levelID", std::string("level_end")}});
                add(session, seq, "level_completed", {{"levelID", level}});
                ++level;
            }
            add(session, seq, "client_session_end");
            // The next session follows straight on, or one or two days later.
            time += static_cast<std::int64_t>(random() % 3) * 86400000;
        }
        pending.push_back(std::move(batch));
        if (pending.size() == 100) flush();
    }
    // The last group usually has fewer than 100 batches and would otherwise be left out.
    if (!pending.empty()) flush();
    return file.string();
}

// Making the database comes before the loop and is untimed; opening it, computing the figures and
// writing the page are all timed.
void Report(benchmark::State& state) {
    const std::string database = MillionEvents();
    std::size_t events = 0;
    for (auto _ : state) {
        auto store = OpenStore(database, OpenMode::Read);
        const ReportFigures figures = BuildReport(*store);
        const std::string page = ReportHtml(figures, database);
        benchmark::DoNotOptimize(page.data());
        events = figures.events;
    }
    state.counters["events"] = static_cast<double>(events);
}

// Wall time is needed here because the work runs on client and server threads, which the main
// thread's CPU time would miss.
BENCHMARK_CAPTURE(Ingest, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BareInsert, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(Ingest, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BareInsert, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(Report)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// Defines main, so it must stand outside the namespace.
BENCHMARK_MAIN();
