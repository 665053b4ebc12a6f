// The game's own analytics client sending to the collector program: two new players (fresh data
// folders) have the autopilot win levels 1 to 3 while the collector is killed and started again, one
// of them through a proxy that loses every second answer after the collector stored the batch. Every
// event either player logged is stored once; the report of the runs shows both through levels 1 to 3.
// On PostgreSQL each player sends to a collector of its own, both on one database.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "tests/apps/collector/CollectorProcess.h"
#include "tests/apps/collector/TestBatches.h"

namespace fs = std::filesystem;

namespace {

using namespace collector_testing;
using nlohmann::json;

// Stands between a game and a collector: passes requests on, notes every event id that went by, and
// can replace every n-th answer of the collector by a 502, as a broken link would after the batch was
// stored.
class Proxy {
  public:
    explicit Proxy(const int& target) : target_(target) {
        server_.Post("/v1/events", [this](const httplib::Request& request, httplib::Response& response) {
            const json body = json::parse(request.body, nullptr, false);
            std::string device;
            if (body.is_object()) {
                device = body.value("device_id", "");
                std::lock_guard lock(mutex_);
                for (const auto& event : body.value("events", json::array()))
                    ++seen_[device][event.value("id", "")];
            }
            httplib::Client client("127.0.0.1", target_);
            client.set_connection_timeout(std::chrono::seconds(2));
            client.set_read_timeout(std::chrono::seconds(5));
            httplib::Headers headers;
            for (const char* name : {"X-Api-Key", "User-Agent"})
                if (request.has_header(name)) headers.emplace(name, request.get_header_value(name));
            auto result = client.Post("/v1/events", headers, request.body,
                                      request.get_header_value("Content-Type").c_str());
            if (!result) {
                response.status = 502;
                return;
            }
            if (result->status == 200 && loseEvery_ > 0 && ++answered_ % loseEvery_ == 0) {
                ++lost_;
                response.status = 502;
                return;
            }
            response.status = result->status;
            response.set_content(result->body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Proxy() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void LoseEvery(int n) { loseEvery_ = n; }
    int Lost() const { return lost_; }
    // Event ids that went by, each with how often, by device.
    std::map<std::string, std::map<std::string, int>> Seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    const int& target_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> loseEvery_{0}, answered_{0}, lost_{0};
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, int>> seen_;
};

// Whether the game's client still holds events it has not had acknowledged.
bool HoldsUndelivered(const fs::path& data) {
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(data / "analytics", ec)) {
        const std::string name = file.path().filename().string();
        if (name.rfind("segment-", 0) == 0 && file.path().extension() == ".jsonl") return true;
        if (name == "queue.jsonl" && fs::file_size(file.path(), ec) > 0) return true;
    }
    return false;
}

class GameToCollectorTest : public ::testing::TestWithParam<const char*> {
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

    Finished Play(const Proxy& proxy, const fs::path& data, const std::vector<std::string>& options) {
        std::vector<std::string> command = {FB_FIREBRIGADE_EXE, "--headless", "--data-dir", data.string()};
        command.insert(command.end(), options.begin(), options.end());
        return RunProgram(command, {{"FIREBRIGADE_ANALYTICS_URL", proxy.Url()},
                                    {"FIREBRIGADE_ANALYTICS_KEY", kKey},
                                    {"SDL_AUDIODRIVER", "dummy"}});
    }

    TemporaryFolder folder{"fb-collector-game"};
    std::string database;
};

TEST_P(GameToCollectorTest, EveryEventTwoPlayersLoggedIsStoredOnceThroughKillsAndLostAnswers) {
    const bool postgres = std::string(GetParam()) == "postgresql";
    CollectorProcess first({database, folder.Path() / "first"});
    std::unique_ptr<CollectorProcess> second;
    if (postgres)
        second =
            std::make_unique<CollectorProcess>(CollectorProcess::Options{database, folder.Path() / "second"});
    CollectorProcess& forB = postgres ? *second : first;
    const int portA = first.Port(), portB = forB.Port();
    Proxy toA(portA), toB(portB);
    toB.LoseEvery(2);

    const fs::path dataA = folder.Path() / "player-a", dataB = folder.Path() / "player-b";
    std::map<fs::path, int> runs;
    std::vector<std::string> output;
    std::mutex outputMutex;
    auto play = [&](const Proxy& proxy, const fs::path& data, const std::vector<std::string>& options) {
        Finished run = Play(proxy, data, options);
        std::lock_guard lock(outputMutex);
        ++runs[data];
        EXPECT_EQ(run.status, 0) << run.output;
        output.push_back(run.output);
    };

    // Both players win levels 1 to 3 (and open level 4) while the collectors are killed and started
    // again at random moments, on the same ports.
    std::atomic<bool> playing{true};
    std::thread killer([&] {
        std::mt19937 random{std::random_device{}()};
        for (int kill = 0; playing || kill < 4; ++kill) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 300));
            CollectorProcess& victim = postgres && kill % 2 ? *second : first;
            victim.Kill();
            victim.Start();
        }
    });
    const std::vector<std::string> levels = {"--autopilot", "--frames", "7000", "--frame-time", "0.02"};
    std::thread a([&] { play(toA, dataA, levels); });
    std::thread b([&] { play(toB, dataB, levels); });
    a.join();
    b.join();
    playing = false;
    killer.join();

    // With the collectors left running and answers no longer lost, short runs send what is still
    // queued (and their own few events).
    toB.LoseEvery(0);
    for (const auto& [proxy, data] : {std::pair{&toA, dataA}, std::pair{&toB, dataB}})
        for (int attempt = 0; attempt < 4 && HoldsUndelivered(data); ++attempt)
            play(*proxy, data, {"--frames", "5"});
    EXPECT_FALSE(HoldsUndelivered(dataA));
    EXPECT_FALSE(HoldsUndelivered(dataB));

    // Stored: each id that went over the wire, once; per session a gapless sequence from 1 that ends
    // with the client's session end, so nothing a run logged is missing; one session per run.
    const auto rows = StoredRows(database);
    std::map<std::string, std::set<std::string>> storedIds;
    std::map<std::string, std::map<std::string, std::map<long long, std::string>>> sessions;
    for (const auto& row : rows) {
        EXPECT_TRUE(storedIds[row.device].insert(row.id).second) << "stored twice: " << row.id;
        EXPECT_TRUE(sessions[row.device][row.session].emplace(row.seq, row.name).second);
    }
    const auto seenA = toA.Seen(), seenB = toB.Seen();
    ASSERT_EQ(seenA.size(), 1u);
    ASSERT_EQ(seenB.size(), 1u);
    int resent = 0;
    for (const auto* seen : {&seenA, &seenB}) {
        const auto& [device, ids] = *seen->begin();
        std::set<std::string> sent;
        for (const auto& [id, times] : ids) {
            sent.insert(id);
            resent += times > 1;
        }
        EXPECT_EQ(storedIds[device], sent) << "what was sent is what is stored";
        const fs::path& data = seen == &seenA ? dataA : dataB;
        EXPECT_EQ(sessions[device].size(), static_cast<std::size_t>(runs[data]));
        for (const auto& [session, events] : sessions[device]) {
            EXPECT_EQ(events.begin()->first, 1);
            EXPECT_EQ(events.rbegin()->first, static_cast<long long>(events.size()))
                << "a gap in session " << session;
            EXPECT_EQ(events.rbegin()->second, "client_session_end");
        }
    }
    EXPECT_GT(toB.Lost(), 0);
    EXPECT_GT(resent, 0) << "lost answers and kills made the clients send events again";
    EXPECT_GT(first.Starts() + (second ? second->Starts() : 0), 4);
    for (const auto& text : output)
        EXPECT_EQ(text.find(kKey), std::string::npos);
    EXPECT_EQ(first.Log().find(kKey), std::string::npos);

    // The report of these runs: both players started and completed levels 1 to 3.
    const Finished csv = RunProgram({FB_COLLECTOR_EXE, "report", "--database", database, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.output;
    for (int level = 1; level <= 3; ++level)
        for (const char* measure : {"started", "completed"})
            EXPECT_NE(csv.output.find("level_funnel," + std::to_string(level) + "," + measure + ",2\n"),
                      std::string::npos)
                << level << " " << measure << "\n"
                << csv.output;
    EXPECT_NE(csv.output.find("tutorial,,tutorial_completed,2\n"), std::string::npos) << csv.output;
    const fs::path page = folder.Path() / "report.html";
    const Finished html =
        RunProgram({FB_COLLECTOR_EXE, "report", "--database", database, "-o", page.string()});
    ASSERT_EQ(html.status, 0) << html.output;
    EXPECT_TRUE(fs::file_size(page) > 1000);
    if (const char* keep = std::getenv("FB_COLLECTOR_REPORT_COPY"))
        fs::copy_file(page, keep, fs::copy_options::overwrite_existing);
}

std::string DatabaseName(const ::testing::TestParamInfo<const char*>& database) {
    return database.param;
}

INSTANTIATE_TEST_SUITE_P(Databases, GameToCollectorTest, ::testing::Values("sqlite", "postgresql"),
                         DatabaseName);

}  // namespace
