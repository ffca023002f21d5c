#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

class Connection;

struct DatabaseMigration {
    const char* identifier;
    const char* script;  // statements separated by ";"
};

// The twelve ordered, named schema migrations and the table that records them (one row per
// applied migration, in the order applied: read `identifier` ordered by rowid).
struct DatabaseMigrations {
    static constexpr const char* recordTable = "morrowlake_migrations";

    static const std::vector<DatabaseMigration>& all();
    static std::vector<std::string> identifiers();

    // Identifiers recorded in the database, in rowid order; empty when the table is missing.
    static std::vector<std::string> applied(Connection& connection);
    // The migrations not yet recorded, in order; `limit` keeps only those among the first
    // `limit` migrations (a database at an earlier version, for tests).
    static std::vector<DatabaseMigration> pending(Connection& connection, std::optional<size_t> limit = std::nullopt);
    // Runs one migration and records it; the caller holds the transaction.
    static void apply(Connection& connection, const DatabaseMigration& migration);
};

}  // namespace morrowlake
