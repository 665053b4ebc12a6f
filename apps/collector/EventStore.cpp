/*
 * Chooses the database from the prefix of the location and holds the helpers that do not depend on
 * that choice. The same prefix test decides which store is opened and whether a location is
 * redacted, so the two agree.
 */
#include "apps/collector/EventStore.h"

#include <nlohmann/json.hpp>

#include "apps/collector/PostgresStore.h"
#include "apps/collector/SqliteStore.h"

namespace collector {

bool IsPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string RedactLocation(const std::string& location) {
    if (!IsPostgresLocation(location)) return location;
    std::string out = location;
    const std::size_t start = out.find("://") + 3;
    const std::size_t end = std::min(out.find_first_of("/?", start), out.size());
    // The search runs backwards, so an '@' inside the password stays in the hidden stretch:
    // "user:a@b@host" becomes "user:****@host".
    const std::size_t at = out.rfind('@', end - 1);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = out.find(':', start);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "****");
    }
    // A password may also come as a parameter of the address.
    for (std::size_t query = out.find('?'); query != std::string::npos;) {
        const std::size_t name = query + 1;
        const std::size_t next = out.find('&', name);
        const std::size_t stop = next == std::string::npos ? out.size() : next;
        if (out.compare(name, 9, "password=") == 0 && name + 9 <= stop)
            out.replace(name + 9, stop - name - 9, "****");
        // The search restarts from name, which lies before the replaced text, because the
        // replacement may have moved everything after it.
        query = out.find('&', name);
    }
    return out;
}

std::string PropertiesJson(const Wire::Properties& properties) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : properties) {
        if (const auto* number = std::get_if<std::int32_t>(&value))
            object[key] = *number;
        else
            object[key] = std::get<std::string>(value);
    }
    // By default dump() throws on invalid UTF-8; this mode writes the replacement character
    // instead.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::unique_ptr<EventStore> OpenStore(const std::string& location, OpenMode mode) {
    if (IsPostgresLocation(location)) return std::make_unique<PostgresStore>(location, mode);
    // SQLite would open an empty path as a temporary database that is gone once closed.
    if (location.empty()) throw StoreError("no database given");
    return std::make_unique<SqliteStore>(location, mode);
}

}  // namespace collector
