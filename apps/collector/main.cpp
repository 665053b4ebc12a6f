// The analytics collector: receives the game's events and writes the report a game team reads.
//
//   firebrigade-collector serve [--config FILE] [--listen HOST:PORT] [--database DB]
//                               [--allow-origin ORIGIN ...] [--workers N] [--tls-cert PEM --tls-key PEM]
//   firebrigade-collector report --database DB [-o FILE] [--format html|csv]
//
// API keys come from the configuration file or FIREBRIGADE_COLLECTOR_KEYS, never from the command
// line (where every user of the machine could read them). DB is a SQLite file or a postgresql://
// address. Exit status: 0 done, 1 when the database or the address cannot be used, 2 for arguments
// or a configuration it cannot use.

#include <CLI/CLI.hpp>

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "apps/collector/CollectorConfig.h"
#include "apps/collector/CollectorLog.h"
#include "apps/collector/CollectorServer.h"
#include "apps/collector/EventStore.h"
#include "apps/collector/GroupCommitter.h"
#include "apps/collector/HttpListener.h"
#include "apps/collector/Report.h"
#include "apps/common/CommandLine.h"

namespace {

using namespace collector;

constexpr int kFailed = 1;

// What the command line gave for serving. An empty string or 0 workers means "not given" and
// leaves the configuration's value alone, which is why the option checks in main refuse empty
// addresses and a worker count of 0.
struct ServeArguments {
    std::string config, listen, database, tlsCert, tlsKey;
    std::vector<std::string> origins;
    int workers = 0;
};

// Each server counter is loaded on its own, so while requests are running the figures may be a
// moment apart. Serve also compares this text with the previous one to see whether anything
// happened.
std::string Summary(const CollectorServer::Counts& counts, const GroupCommitter::Totals& totals) {
    return fmt::format(
        "{} batches acknowledged: {} events accepted ({} new, stored in {} commits), {} rejected; {} bodies "
        "refused, {} requests without a valid key, {} answered unavailable",
        counts.batches.load(), counts.accepted.load(), totals.fresh, totals.commits, counts.rejected.load(),
        counts.refused.load(), counts.unauthorised.load(), counts.unavailable.load());
}

// Runs the collector until a signal arrives: settings, signal mask, stores, server, listener, in
// that order, since each step relies on the one before. Bad settings and unusable resources end it
// early with different exit codes.
int Serve(const ServeArguments& args) {
    CollectorConfig config;
    try {
        // The file is loaded first, so that command-line values replace its own. Origins are the
        // exception: they are added to those in the file.
        if (!args.config.empty()) config = CollectorConfig::Load(args.config);
        if (!args.listen.empty()) config.listen = args.listen;
        if (!args.database.empty()) config.database = args.database;
        for (const auto& origin : args.origins)
            config.allowedOrigins.push_back(origin);
        if (args.workers) config.workers = args.workers;
        if (!args.tlsCert.empty()) config.tlsCertificate = args.tlsCert;
        if (!args.tlsKey.empty()) config.tlsPrivateKey = args.tlsKey;
        if (const char* keys = std::getenv("FIREBRIGADE_COLLECTOR_KEYS")) config.AddKeys(keys, "env");
        // Checked only after file, arguments and environment are merged, so a setting missing from
        // one source may come from another.
        config.Check();
    } catch (const ConfigError& error) {
        CollectorLog::Error(error.what());
        return CommandLine::kBadArguments;
    }

    // Signals are taken by sigwait below, on this thread only: every thread started from here on
    // inherits the blocked set.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const std::string where = RedactLocation(config.database);
    std::unique_ptr<GroupCommitter> committer;
    try {
        std::vector<std::unique_ptr<EventStore>> writers;
        // A SQLite file has a single writing connection; only PostgreSQL uses the configured
        // number.
        const int connections = IsPostgresLocation(config.database) ? config.databaseConnections : 1;
        // Each store is opened before the listener exists, so a database that cannot be used ends
        // the program before it takes any request. If a later connection fails, those already
        // opened are closed as the vector unwinds.
        for (int i = 0; i < connections; ++i)
            writers.push_back(OpenStore(config.database, OpenMode::Serve));
        committer = std::make_unique<GroupCommitter>(std::move(writers));
    } catch (const StoreError& error) {
        CollectorLog::Error(error.what());
        return kFailed;
    }

    // The server is given the committer by reference, so requests may be served only while the
    // committer lives. The order of shutdown below follows from this.
    CollectorServer server(config, *committer);
    std::unique_ptr<HttpListener> listener;
    try {
        HttpListener::Options options;
        std::tie(options.host, options.port) = HttpListener::SplitAddress(config.listen);
        options.workers = config.workers;
        options.requestTimeout = config.requestTimeout;
        options.keepAliveTimeout = config.keepAliveTimeout;
        options.tlsCertificate = config.tlsCertificate;
        options.tlsPrivateKey = config.tlsPrivateKey;
        listener = std::make_unique<HttpListener>(server.Routes(), options);
        listener->Start();
        // An IPv6 address needs brackets before its port can follow: "::1" is printed as "[::1]".
        const std::string host =
            options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
        std::printf("firebrigade-collector: listening on %s://%s:%d\n", listener->Tls() ? "https" : "http",
                    host.c_str(), listener->Port());
        // Standard output into a pipe or file is buffered in blocks; without the flush, a program
        // waiting for this line might not see it until much later.
        std::fflush(stdout);
        CollectorLog::Info(fmt::format("listening on {}:{} ({}), database {}, {} keys, {} allowed origins",
                                       host, listener->Port(), listener->Tls() ? "TLS" : "plain HTTP", where,
                                       config.keys.size(), config.allowedOrigins.size()));
    } catch (const std::exception& error) {
        CollectorLog::Error(error.what());
        return kFailed;
    }

    std::string last;
    for (;;) {
        timespec minute{60, 0};
        // Waits up to a minute for a blocked signal. One that came during startup is still pending
        // and is returned at once. A timeout or an interrupted wait gives -1 and goes on to the
        // summary.
        int signal = ::sigtimedwait(&signals, nullptr, &minute);
        if (signal > 0) {
            // SIGHUP ends the program just as SIGTERM does; it does not reload the configuration.
            CollectorLog::Info(
                fmt::format("stopping ({})", signal == SIGINT ? "interrupted" : "asked to stop"));
            break;
        }
        std::string now = Summary(server.Totals(), committer->Counts());
        // A minute without any change logs nothing. The first summary is written even if all
        // counts are 0, because the text before it is empty.
        if (now != last) CollectorLog::Info(now);
        last = now;
    }
    // The listener stops first, because requests reach the committer through the server. The
    // totals are copied before the reset, after which the pointer is null and can no longer be
    // asked.
    listener->Stop();
    const GroupCommitter::Totals totals = committer->Counts();
    committer.reset();
    CollectorLog::Info(Summary(server.Totals(), totals) + "; stopped");
    return 0;
}

// Reads the events, builds the whole report in memory and only then touches the output, so a
// database error leaves an existing report as it was.
int Report(const std::string& database, const std::string& output, const std::string& format) {
    std::string text;
    try {
        auto store = OpenStore(database, OpenMode::Read);
        // Started after the store is open, so the time shown covers reading and rendering but not
        // connecting.
        const auto started = std::chrono::steady_clock::now();
        ReportFigures figures = BuildReport(*store);
        text = format == "csv" ? ReportCsv(figures) : ReportHtml(figures, RedactLocation(database));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // Messages go to standard error, because standard output may be carrying the report
        // itself. An empty database is not a failure: the report is still written.
        if (figures.events == 0)
            std::fprintf(stderr, "firebrigade-collector: the database holds no events; the report says so\n");
        else
            std::fprintf(stderr, "firebrigade-collector: %zu events from %zu devices reported in %lld ms\n",
                         figures.events, figures.devices, static_cast<long long>(ms.count()));
    } catch (const StoreError& error) {
        std::fprintf(stderr, "firebrigade-collector: %s\n", error.what());
        return kFailed;
    }
    if (output.empty() || output == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : kFailed;
    }
    // Written next to its place and renamed, so a reader never sees half a report.
    const std::filesystem::path target(output);
    // The temporary file sits in the target's own directory, because a rename is atomic only
    // within one file system. The process id keeps two reports running at once from sharing a
    // file.
    const std::filesystem::path temporary = target.string() + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing writes out what is still buffered and can itself fail, for instance on a full
        // disk. The stream is therefore tested only afterwards.
        out.close();
        std::error_code ec;
        if (!out) {
            std::filesystem::remove(temporary, ec);
            std::fprintf(stderr, "firebrigade-collector: cannot write %s\n", output.c_str());
            return kFailed;
        }
        // Replaces an existing report in one step. The error_code form returns a failure instead
        // of throwing, so the temporary file can be removed.
        std::filesystem::rename(temporary, target, ec);
        if (ec) {
            std::filesystem::remove(temporary, ec);
            std::fprintf(stderr, "firebrigade-collector: cannot write %s: %s\n", output.c_str(),
                         ec.message().c_str());
            return kFailed;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Fire Brigade's analytics collector: receives the game's events and reports on them"};
    // Exactly one subcommand is required, so once parsing succeeds, anything other than serve must
    // be report.
    app.require_subcommand(1);

    // The options below keep references to these fields and fill them during Parse, so the struct
    // has to outlive it.
    ServeArguments serve;
    CLI::App* serveCommand = app.add_subcommand("serve", "receive events over HTTP(S) and store them");
    serveCommand->add_option("--config", serve.config, "JSON configuration file (docs/collector.md)")
        ->check(CLI::ExistingFile);
    serveCommand
        ->add_option("--listen", serve.listen, "address to listen on, HOST:PORT (default 127.0.0.1:8080)")
        ->check(CommandLine::NotEmpty());
    serveCommand
        ->add_option("--database", serve.database,
                     "SQLite file or postgresql:// address (default collector.db)")
        ->check(CommandLine::NotEmpty());
    serveCommand->add_option("--allow-origin", serve.origins,
                             "a browser origin whose pages may send events (repeatable; * for any)");
    // The lower bound of 1 also keeps 0 free to mean that the option was not given.
    serveCommand->add_option("--workers", serve.workers, "connections served at once (default 32)")
        ->check(CLI::Range(1, 1024));
    serveCommand->add_option("--tls-cert", serve.tlsCert, "PEM certificate chain: serve https")
        ->check(CLI::ExistingFile);
    serveCommand->add_option("--tls-key", serve.tlsKey, "PEM private key of the certificate")
        ->check(CLI::ExistingFile);

    // Options left out do not touch these: the format stays html, and an empty output means
    // standard output.
    std::string database, output, format = "html";
    CLI::App* reportCommand = app.add_subcommand("report", "write the report of the stored events");
    reportCommand->add_option("--database", database, "SQLite file or postgresql:// address")
        ->required()
        ->check(CommandLine::NotEmpty());
    reportCommand->add_option("-o,--output", output, "file to write (default: standard output)");
    reportCommand->add_option("--format", format, "html (default) or csv")
        ->check(CLI::IsMember({"html", "csv"}));

    // A status of 0 or more ends the program here with that status; a negative one means the
    // arguments were read and a command should run.
    if (int status = CommandLine::Parse(app, argc, argv); status >= 0) return status;
    if (serveCommand->parsed()) return Serve(serve);
    return Report(database, output, format);
}
