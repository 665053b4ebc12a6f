/*
 * Runs the collector and a private PostgreSQL server as real child processes for the tests, and
 * reads back what was stored. Programs are started through Spawn with their output sent to files,
 * and waited for with Reap. CollectorProcess finds out its port by polling its own output file,
 * and can be killed and started again on the same port and database. ThrowawayPostgres builds a
 * server in a temporary folder and hands out a new database per call, while StoredRows reads the
 * events table directly, without going through the collector.
 */
#include "tests/apps/collector/CollectorProcess.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace collector_testing {
namespace fs = std::filesystem;

namespace {

// A file that does not exist gives an empty string, so callers can poll for output that has not
// been written yet.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The environment of this process with `changes` laid over it.
std::vector<std::string> Environment(const std::map<std::string, std::string>& changes) {
    // Collecting into a map leaves one entry per name: an inherited A=1 with a change A=2 gives
    // just A=2.
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Splits at the first equals sign, so X=a=b becomes the name X with the value a=b. Entries
        // without one are left out.
        const auto equals = entry.find('=');
        if (equals != std::string::npos) all[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [key, value] : changes)
        all[key] = value;
    std::vector<std::string> out;
    for (const auto& [key, value] : all)
        out.push_back(key + "=" + value);
    return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the process
// has been spawned. The null at the end marks the end of the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

pid_t Spawn(std::vector<std::string> arguments, const std::map<std::string, std::string>& environment,
            const fs::path& out, const fs::path& err, bool appendErr) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With one file for both streams, descriptor 2 is made a duplicate of 1 so that they share a
    // write position. Opening the file twice would give each its own position, and they would
    // overwrite each other.
    if (err == out)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(),
                                         O_WRONLY | O_CREAT | (appendErr ? O_APPEND : O_TRUNC), 0644);
    std::vector<std::string> env = Environment(environment);
    auto argv = Pointers(arguments);
    auto envp = Pointers(env);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(rc));
    return pid;
}

// Waits for the child and repeats the call if a signal interrupts it. An exit with code 3 gives 3,
// while death by SIGKILL, signal 9, gives 137, as a shell would report it.
int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// Binds to port 0, which makes the system choose a free one, and reads the choice back. The socket
// is closed before returning, so the port is not reserved and another process may take it first.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in the string itself, so the pattern is also the resulting
    // path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

// The output is read only after the program has ended, so it is complete. Sending it to a file
// instead of a pipe means a program that prints a lot cannot block while this one waits.
Finished RunProgram(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment) {
    TemporaryFolder folder("fb-run");
    const fs::path output = folder.Path() / "output";
    pid_t pid = Spawn(arguments, environment, output, output, false);
    Finished done;
    done.status = Reap(pid);
    done.output = ReadAll(output);
    return done;
}

CollectorProcess::CollectorProcess(Options options) : options_(std::move(options)), port_(options_.port) {
    // A test that brings its own keys keeps them; otherwise the shared test key is set up.
    if (!options_.environment.count("FIREBRIGADE_COLLECTOR_KEYS"))
        options_.environment["FIREBRIGADE_COLLECTOR_KEYS"] = "tests=" + kKey;
    // Has to come before Start, because the child's output files are opened in this folder.
    fs::create_directories(options_.logFolder);
    Start();
}

CollectorProcess::~CollectorProcess() {
    if (pid_ > 0) Terminate();
}

// Returns only when the collector has printed the address it listens on, so a test can send
// requests straight away. The port from that line is kept in port_, so with port 0 the first start
// lets the system choose and later starts reuse that number, which clients already hold.
void CollectorProcess::Start(std::chrono::milliseconds timeout) {
    if (pid_ > 0) throw std::runtime_error("the collector is running already");
    std::vector<std::string> arguments = {FB_COLLECTOR_EXE, "serve",
                                          "--listen",       "127.0.0.1:" + std::to_string(port_),
                                          "--database",     options_.database};
    arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
    // Each start writes to a new file, so the listening line of an earlier run cannot be mistaken
    // for this one's. The error output is appended to a single file instead, so Log covers every
    // run.
    const fs::path out = options_.logFolder / ("stdout-" + std::to_string(++starts_));
    pid_ = Spawn(arguments, options_.environment, out, options_.logFolder / "stderr", true);
    static const std::regex listening("listening on https?://[^ ]*:([0-9]+)");
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::smatch match;
        const std::string text = ReadAll(out);
        if (std::regex_search(text, match, listening)) {
            port_ = std::stoi(match[1]);
            return;
        }
        int status = 0;
        // Checks without waiting whether the child has already ended. If so, this call has also
        // reaped it, and pid_ must be reset so that nothing signals or waits for that number
        // again.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the collector exited at its start:\n" + Log());
        }
        if (std::chrono::steady_clock::now() > until) {
            // When the constructor called Start, the exception means the destructor will not run,
            // so the process has to be ended here.
            Kill();
            throw std::runtime_error("the collector did not listen in time:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// SIGKILL cannot be caught, so the collector gets no chance to finish its work. Reaping it means
// it is gone when this returns, and the database can be examined or a new start made.
void CollectorProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reap(pid_);
    pid_ = -1;
}

// Asks for an orderly end and waits for it without a time limit. The result is the exit status as
// Reap reports it, or -1 when nothing was running.
int CollectorProcess::Terminate() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = Reap(pid_);
    pid_ = -1;
    return status;
}

std::string CollectorProcess::Log() const {
    return ReadAll(options_.logFolder / "stderr");
}

ThrowawayPostgres::ThrowawayPostgres() {
    // The newest installed server version.
    std::error_code ec;
    // With the error code overload, a missing folder gives an empty loop, which leads to the
    // message below instead of an exception.
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = version.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && (bin_.empty() || bin > bin_))
            bin_ = bin;
    }
    if (bin_.empty()) {
        // Missing programs are recorded rather than thrown, so that tests can check Missing() and
        // skip with this text.
        missing_ =
            "the PostgreSQL server programs (initdb, pg_ctl under /usr/lib/postgresql) are not installed; "
            "scripts/setup installs them";
        return;
    }
    asPostgresUser_ = ::geteuid() == 0;
    std::string pattern = (fs::temp_directory_path() / "fb-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for PostgreSQL");
    folder_ = pattern;
    if (asPostgresUser_) {
        // initdb refuses to run as root: the server runs as the package's own user, in a folder it owns.
        const passwd* user = ::getpwnam("postgres");
        if (!user)
            throw std::runtime_error("running as root, but there is no postgres user to run the server as");
        if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + folder_.string() + " to the postgres user");
    }
    // Access without a password and skipping the flush to disk suit a server that listens on the
    // loopback address and is deleted afterwards.
    const std::string init = RunAs({(bin_ / "initdb").string(), "-D", (folder_ / "db").string(), "-A",
                                    "trust", "-U", "fb", "-E", "UTF8", "--locale=C", "--no-sync"});
    // RunAs returns the output but not the exit status, so success is judged by a file that initdb
    // creates.
    if (!fs::exists(folder_ / "db" / "PG_VERSION")) throw std::runtime_error("initdb failed:\n" + init);
    // A port can be taken between asking and binding: try a few.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
        port_ = FreePort();
        // The Unix socket goes into the private folder instead of the system's default place. The
        // -w option waits for the server to come up, for at most 60 seconds.
        RunAs({(bin_ / "pg_ctl").string(), "-D", (folder_ / "db").string(), "-o",
               "-k " + folder_.string() + " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_), "-l",
               (folder_ / "log").string(), "-w", "-t", "60", "start"});
        const std::string url = "postgresql://fb@127.0.0.1:" + std::to_string(port_) + "/postgres";
        // A real connection decides whether the start worked. The connection object has to be
        // released with PQfinish even when connecting failed.
        PGconn* conn = PQconnectdb(url.c_str());
        started_ = PQstatus(conn) == CONNECTION_OK;
        PQfinish(conn);
    }
    if (!started_) throw std::runtime_error("PostgreSQL did not start:\n" + ReadAll(folder_ / "log"));
}

ThrowawayPostgres::~ThrowawayPostgres() {
    // An immediate stop skips the orderly shutdown, which is enough because the data is deleted
    // next. The server has to be down before its folder is removed.
    if (started_)
        RunAs({(bin_ / "pg_ctl").string(), "-D", (folder_ / "db").string(), "-m", "immediate", "-w", "stop"});
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string ThrowawayPostgres::RunAs(const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    if (asPostgresUser_) command = {"runuser", "-u", "postgres", "--"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command).output;
}

// The counter gives fb1, fb2 and so on, so tests sharing the server do not see each other's
// events.
std::string ThrowawayPostgres::NewDatabase() {
    const std::string server = "postgresql://fb@127.0.0.1:" + std::to_string(port_);
    const std::string name = "fb" + std::to_string(++databases_);
    PGconn* conn = PQconnectdb((server + "/postgres").c_str());
    PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    std::string why = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("cannot make a database: " + why);
    return server + "/" + name;
}

// The server starts at the first call and stops at program exit, so a run that never asks for it
// does not pay for starting it.
ThrowawayPostgres& SharedPostgres() {
    static ThrowawayPostgres server;
    return server;
}

// A location beginning with "postgres" is opened as a PostgreSQL address, and anything else as the
// path of an SQLite file. Rows come in no particular order, since the query does not ask for one.
std::vector<StoredRow> StoredRows(const std::string& location) {
    const char* sql = "SELECT id, device_id, session_id, name, seq FROM events";
    std::vector<StoredRow> rows;
    if (location.rfind("postgres", 0) == 0) {
        PGconn* conn = PQconnectdb(location.c_str());
        PGresult* result = PQexec(conn, sql);
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(result); ++i)
                rows.push_back({PQgetvalue(result, i, 0), PQgetvalue(result, i, 1), PQgetvalue(result, i, 2),
                                PQgetvalue(result, i, 3), std::atoll(PQgetvalue(result, i, 4))});
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
        std::string why = PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
        if (!ok) throw std::runtime_error("cannot read the events: " + why);
        return rows;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Opened read-only, so a wrong path is an error instead of a new empty database.
    if (sqlite3_open_v2(location.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        // SQLite usually provides a handle even when opening fails, and it carries the message and
        // must still be closed. It is null only when memory ran out.
        std::string why = db ? sqlite3_errmsg(db) : "no memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot read the events: " + why);
    }
    // Copies the column's text, because SQLite's own pointer is no longer valid after the next
    // step.
    auto text = [&](int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int64(stmt, 4)});
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

}  // namespace collector_testing
