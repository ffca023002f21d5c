#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Connection;
class Database;

// What the diagnostic report tells about the database without showing any of its content:
// sizes, pages, modes, migrations, row counts, the newest and oldest rows, today's counts
// and a few collector-state values. Raw numbers and texts only; the builder formats them.
struct DiagnosticDatabaseFacts {
    int64_t sizeBytes = 0;
    int64_t walBytes = 0;
    int64_t pageCount = 0;
    int64_t pageSize = 0;
    int64_t freePages = 0;
    std::string journalMode;
    int64_t autoVacuum = 0;
    std::vector<std::string> migrations;
    std::map<std::string, int64_t> rows;          // by counted table that exists
    std::map<std::string, int64_t> eventsByKind;
    int64_t openAgentWork = 0;
    int64_t daysWithStats = 0;
    std::map<std::string, int64_t> latest;        // Unix seconds: each kind, "changes", "agent_work"
    std::map<std::string, int64_t> today;         // since local midnight: "events", "changes", "agent_work"
    std::optional<std::string> oldestRawDay;
    std::optional<std::string> oldestActivityDay;
    std::optional<int64_t> heartbeat;
    std::optional<int64_t> claudeInboxOffset;
    std::optional<std::string> maintenanceLastDay;
    std::optional<int64_t> lastVacuum;
    std::map<std::string, std::string> storedStatuses;  // status JSON by collector kind

    DiagnosticDatabaseFacts() = default;

    bool operator==(const DiagnosticDatabaseFacts&) const = default;

    static const std::vector<std::string>& legacyTables();
    // The fourteen tables whose rows are counted, in order; the legacy ones last.
    static const std::vector<std::string>& countedTables();

    static constexpr const char* statusKeyPrefix = "collector.status.";

    // One read access of the database, then the file sizes. Throws the DatabaseError of the
    // first statement that failed; no partial facts.
    static DiagnosticDatabaseFacts load(Database& database, Instant now,
                                        const Calendar& calendar = Calendar::current());
    // The collector-state values: the heartbeat, inbox offset and last vacuum as strict
    // integers, the last maintenance day as text, and every stored collector status.
    static void readState(Connection& connection, DiagnosticDatabaseFacts& facts);
};

}  // namespace morrowlake
