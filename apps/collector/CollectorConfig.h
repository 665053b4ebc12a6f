#pragma once
// The collector's settings: where it listens, its database, the API keys it accepts, the browser
// origins it answers and the bounds it puts on every request. They come from a JSON file
// (docs/collector.md lists the fields), the environment (keys) and the command line.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace collector {

// A setting that cannot be used. The message names the file and the field, never a key's value.
class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ApiKeyEntry {
    std::string name;  // shown in the log in place of the key
    std::string key;
};

struct CollectorConfig {
    std::string listen = "127.0.0.1:8080";  // host:port; port 0 takes a free one
    std::string database = "collector.db";  // a SQLite file, or a postgresql:// address
    std::vector<ApiKeyEntry> keys;
    // Browser origins ("https://play.example.com") whose pages may send events; "*" for any.
    std::vector<std::string> allowedOrigins;
    std::size_t maxBodyBytes = 1 << 20;
    std::chrono::milliseconds requestTimeout{10000};   // from the first byte to the last of a request
    std::chrono::milliseconds keepAliveTimeout{5000};  // an idle connection waits this long for its next
    int workers = 32;                                  // connections served at once
    int databaseConnections = 4;                       // writers to PostgreSQL (SQLite has one)
    std::string tlsCertificate;                        // PEM files; both set means https
    std::string tlsPrivateKey;

    // Reads a configuration file over the defaults. Throws ConfigError.
    static CollectorConfig Load(const std::filesystem::path& file);
    // Adds the keys in `value`, the form of FIREBRIGADE_COLLECTOR_KEYS: comma-separated entries, each
    // "name=key" or a bare key (named "env-1", "env-2" ...). Throws ConfigError.
    void AddKeys(const std::string& value, const std::string& source);
    // Checks the whole configuration before the server starts. Throws ConfigError.
    void Check() const;

    static bool IsUsableKey(const std::string& key);
    static bool IsUsableOrigin(const std::string& origin);
};

}  // namespace collector
