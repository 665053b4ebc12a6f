#pragma once
// Where events are kept: one schema in two databases. SQLite is a single file and the default;
// PostgreSQL lets any number of collectors write side by side. A store object is one connection and is
// used by one thread at a time. The event id is the table's key, so an event is stored once however
// often and to however many collectors it is sent.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "apps/collector/Wire.h"

namespace collector {

// The database refused or failed. Messages hold no password.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One stored event as the report reads it; the views last until the visitor returns.
struct StoredEvent {
    std::string_view deviceId;
    std::string_view sessionId;
    std::string_view name;
    std::string_view properties;  // a JSON object
    std::int64_t sequence = 0;
    std::int64_t timeMs = 0;
};

struct IncomingBatch {
    const Wire::Batch* batch = nullptr;
    std::int64_t receivedAtMs = 0;
};

class EventStore {
  public:
    virtual ~EventStore() = default;

    // Stores the events of `batches` in one transaction that is durable when the call returns; an id
    // already stored is left as it was. Returns how many events were new. Throws StoreError, and then
    // nothing of the call is stored.
    virtual std::size_t Write(const std::vector<IncomingBatch>& batches) = 0;
    // Visits every stored event, in no set order. Throws StoreError.
    virtual void Scan(const std::function<void(const StoredEvent&)>& visit) = 0;
    virtual std::int64_t Count() = 0;
    // Throws StoreError when the database cannot be reached or holds no events table.
    virtual void Ping() = 0;
    // The number of the last migration applied; 0 for a database without the schema.
    virtual int SchemaVersion() = 0;
};

enum class OpenMode {
    Serve,  // the SQLite file is made when missing; migrations are applied
    Read,   // nothing is made or changed
};

// "postgresql://..." or "postgres://..." (libpq's connection address) is PostgreSQL; anything else is
// the path of a SQLite file. Throws StoreError, also for a schema newer than this program knows.
std::unique_ptr<EventStore> OpenStore(const std::string& location, OpenMode mode);
bool IsPostgresLocation(const std::string& location);
// The location as it may be logged: a password in it replaced with ****.
std::string RedactLocation(const std::string& location);
// An event's properties as the JSON object text that is stored.
std::string PropertiesJson(const Wire::Properties& properties);

}  // namespace collector
