/*
 * Builds the settings in steps: Load() lays a JSON file over the defaults, AddKeys() appends keys
 * from a text list, and Check() judges the result. Load() tests types and numeric ranges field by
 * field, while the rules for keys, names, origins and the TLS pair wait for Check(), which
 * therefore has to run after the last change. Failures are thrown as ConfigError, and the
 * half-built object inside Load() is dropped.
 */
#include "apps/collector/CollectorConfig.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace collector {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxConfigBytes = 1 << 20;

// The file type is tested before the open, because opening a pipe could block and a device may
// have no end. An empty file sets the failure flag of text, not of in, so it comes back as an
// empty string and Load() reports it as invalid JSON.
std::string ReadSmallFile(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) throw ConfigError(file.string() + ": cannot be read");
    if (!S_ISREG(info.st_mode)) throw ConfigError(file.string() + ": not a regular file");
    if (static_cast<std::size_t>(info.st_size) > kMaxConfigBytes)
        throw ConfigError(file.string() + ": larger than 1 MiB");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw ConfigError(file.string() + ": cannot be read");
    return text.str();
}

template <typename T>
T Number(const json& value, const std::string& where, long long low, long long high) {
    // The type test comes first because get() throws the library's own exception for a string or
    // an object. A value such as 10.0 is a float to the parser and is refused. An unsigned value
    // too big for long long turns negative here and fails the lower bound, which holds as long as
    // callers pass a low of zero or more.
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        throw ConfigError(fmt::format("{}: must be a whole number from {} to {}", where, low, high));
    return static_cast<T>(value.get<long long>());
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string()) throw ConfigError(where + ": must be a string");
    return value.get<std::string>();
}

}  // namespace

// Counts bytes, not characters, and takes 0x21 to 0x7e, which is printable ASCII without the
// space. A comma passes, but AddKeys() splits its text at commas, so a key holding one can come
// only from the file.
bool CollectorConfig::IsUsableKey(const std::string& key) {
    if (key.size() < 16 || key.size() > 256) return false;
    for (unsigned char c : key)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

bool CollectorConfig::IsUsableOrigin(const std::string& origin) {
    if (origin == "*") return true;
    std::string rest;
    if (origin.rfind("https://", 0) == 0)
        rest = origin.substr(8);
    else if (origin.rfind("http://", 0) == 0)
        rest = origin.substr(7);
    else
        return false;
    if (rest.empty()) return false;
    for (unsigned char c : rest)
        if (c <= 0x20 || c >= 0x7f || c == '/' || c == '?' || c == '#' || c == '@' || c == ',') return false;
    return true;
}

CollectorConfig CollectorConfig::Load(const std::filesystem::path& file) {
    const std::string name = file.string();
    // The last argument turns the parser's exceptions off; bad text gives a discarded value, which
    // the next line turns into a ConfigError.
    json root = json::parse(ReadSmallFile(file), nullptr, false);
    if (root.is_discarded()) throw ConfigError(name + ": not valid JSON");
    if (!root.is_object()) throw ConfigError(name + ": must hold one JSON object");
    CollectorConfig config;
    for (const auto& [field, value] : root.items()) {
        const std::string where = name + ": " + field;
        if (field == "listen") {
            config.listen = Text(value, where);
        } else if (field == "database") {
            config.database = Text(value, where);
        } else if (field == "keys") {
            if (!value.is_array())
                throw ConfigError(where + ": must be a list of {\"name\", \"key\"} objects");
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string entry = fmt::format("{}[{}]", where, i);
                const json& item = value[i];
                // The item is const, and operator[] on a const object must not be given a missing
                // member, so contains() has to come before the reads below. The size test refuses
                // extra members.
                if (!item.is_object() || !item.contains("name") || !item.contains("key") || item.size() != 2)
                    throw ConfigError(entry + ": must be an object with \"name\" and \"key\"");
                config.keys.push_back(
                    {Text(item["name"], entry + ".name"), Text(item["key"], entry + ".key")});
            }
        } else if (field == "allowed_origins") {
            if (!value.is_array()) throw ConfigError(where + ": must be a list of origins");
            for (std::size_t i = 0; i < value.size(); ++i)
                config.allowedOrigins.push_back(Text(value[i], fmt::format("{}[{}]", where, i)));
        } else if (field == "max_body_bytes") {
            // The upper bound is 67,108,864 bytes, or 64 MiB.
            config.maxBodyBytes = Number<std::size_t>(value, where, 1024, 64 << 20);
        } else if (field == "request_timeout_ms") {
            config.requestTimeout = std::chrono::milliseconds(Number<long long>(value, where, 100, 600000));
        } else if (field == "keep_alive_timeout_ms") {
            config.keepAliveTimeout = std::chrono::milliseconds(Number<long long>(value, where, 0, 600000));
        } else if (field == "workers") {
            config.workers = Number<int>(value, where, 1, 1024);
        } else if (field == "database_connections") {
            config.databaseConnections = Number<int>(value, where, 1, 64);
        } else if (field == "tls_certificate") {
            config.tlsCertificate = Text(value, where);
        } else if (field == "tls_private_key") {
            config.tlsPrivateKey = Text(value, where);
        } else {
            // A misspelled field stops the load; otherwise its default would stay in force
            // unnoticed.
            throw ConfigError(where + ": not a setting of the collector");
        }
    }
    return config;
}

// With source "env", the text "web=abc,,xyz" adds web with key abc and env-2 with key xyz: empty
// entries are skipped and not counted, but named ones are. Only the first '=' splits an entry, so
// "web=a=b" gives the key "a=b".
void CollectorConfig::AddKeys(const std::string& value, const std::string& source) {
    std::size_t start = 0, index = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string entry = value.substr(start, end - start);
        // For the last entry this is one past value.size(), which ends the loop; an empty value
        // therefore adds nothing.
        start = end + 1;
        if (entry.empty()) continue;
        ++index;
        std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            keys.push_back({fmt::format("{}-{}", source, index), entry});
        else
            keys.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
    }
}

void CollectorConfig::Check() const {
    if (keys.empty())
        throw ConfigError(
            "no API keys: give them in the configuration file (\"keys\") or in FIREBRIGADE_COLLECTOR_KEYS");
    std::set<std::string> names;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& entry = keys[i];
        const std::string label =
            entry.name.empty() ? fmt::format("key {}", i + 1) : "key \"" + entry.name + "\"";
        if (entry.name.empty() || entry.name.size() > 64)
            throw ConfigError(fmt::format("key {}: its name must be 1 to 64 characters", i + 1));
        // Names go into log lines, so control characters are refused, and the message gives the
        // key's position in place of the name.
        for (unsigned char c : entry.name)
            if (c < 0x20 || c == 0x7f)
                throw ConfigError(fmt::format("key {}: its name holds a control character", i + 1));
        // Match() returns only the name, so two keys under one name could not be told apart.
        if (!names.insert(entry.name).second) throw ConfigError(label + ": the name is given twice");
        if (!IsUsableKey(entry.key))
            throw ConfigError(label + ": a key must be 16 to 256 printable characters without spaces");
    }
    for (const auto& origin : allowedOrigins)
        if (!IsUsableOrigin(origin))
            throw ConfigError(
                "allowed_origins: each must be \"*\" or scheme://host[:port] with nothing after it");
    // The two emptiness tests differ only when exactly one path is set; both or neither passes.
    if (tlsCertificate.empty() != tlsPrivateKey.empty())
        throw ConfigError("tls_certificate and tls_private_key go together");
}

}  // namespace collector
