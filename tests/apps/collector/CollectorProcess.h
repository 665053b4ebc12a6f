#pragma once
// Test support: the collector program run as its own process (started, killed with SIGKILL, started
// again on the same port) and a throwaway PostgreSQL server in a temporary folder.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace collector_testing {

// The API key the tests configure; 32 hexadecimal digits, as the game's client requires.
inline const std::string kKey = "5ca1ab1e5ca1ab1e5ca1ab1e5ca1ab1e";

// A free TCP port on 127.0.0.1 (free when asked: bind to it soon).
int FreePort();

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class CollectorProcess {
  public:
    struct Options {
        std::string database;
        std::filesystem::path logFolder;  // stdout and stderr of every start go there
        int port = 0;                     // 0: a free one, kept across restarts
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;  // FIREBRIGADE_COLLECTOR_KEYS defaults to kKey
    };

    explicit CollectorProcess(Options options);
    ~CollectorProcess();  // SIGTERM and wait
    CollectorProcess(const CollectorProcess&) = delete;
    CollectorProcess& operator=(const CollectorProcess&) = delete;

    // Starts the program and waits until it listens; throws std::runtime_error with its log when it
    // exits or does not listen within the timeout.
    void Start(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void Kill();      // SIGKILL, then reaps it
    int Terminate();  // SIGTERM; the exit status
    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Everything the program wrote to standard error over all its starts.
    std::string Log() const;
    int Starts() const { return starts_; }

  private:
    Options options_;
    int port_ = 0;
    pid_t pid_ = -1;
    int starts_ = 0;
};

// Runs a program to its end; its output (stdout and stderr together) and exit status.
struct Finished {
    int status = -1;
    std::string output;
};
Finished RunProgram(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment = {});

class ThrowawayPostgres {
  public:
    // Makes and starts a server; when its programs are not installed, Missing() says which.
    ThrowawayPostgres();
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    const std::string& Missing() const { return missing_; }
    // A new, empty database on the server, as a postgresql:// address.
    std::string NewDatabase();

  private:
    std::string RunAs(const std::vector<std::string>& arguments);

    std::string missing_;
    std::filesystem::path bin_;
    std::filesystem::path folder_;
    int port_ = 0;
    int databases_ = 0;
    bool started_ = false;
    bool asPostgresUser_ = false;
};

// One server per test program, started when a test first asks for it.
ThrowawayPostgres& SharedPostgres();

// The rows of a collector's database as they are, read with the database's own client library.
struct StoredRow {
    std::string id, device, session, name;
    long long seq = 0;
};
std::vector<StoredRow> StoredRows(const std::string& location);

}  // namespace collector_testing
