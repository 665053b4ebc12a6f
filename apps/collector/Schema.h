#pragma once
// The database schema as numbered migrations, applied in order when a collector starts. A migration,
// once released, never changes: a later change is a new migration. schema_migrations records which
// have been applied.

#include <string_view>
#include <vector>

namespace collector {

enum class Dialect { Sqlite, Postgres };

struct Migration {
    int version;
    std::string_view description;
    std::vector<std::string_view> statements;
};

const std::vector<Migration>& Migrations(Dialect dialect);
int LatestSchemaVersion();

}  // namespace collector
