#include "Core/Diagnostics/DiagnosticDatabaseFacts.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Foundation/IntegerText.hpp"

namespace morrowlake {
namespace {

std::optional<int64_t> integerState(Connection& connection, const char* key) {
    std::optional<std::string> value =
        connection.value<std::string>("SELECT value FROM collector_state WHERE key = ?", {key});
    if (!value) return std::nullopt;
    return IntegerText::decimal64(*value);
}

// SQLCipher answers "PRAGMA page_size" on a keyed database with its own text column
// ("cipher_page_size"), so a pragma's number may come as text; nothing readable gives 0.
int64_t pragmaInteger(Connection& connection, const char* sql) {
    std::optional<Row> row = connection.row(sql);
    if (!row || row->size() == 0) return 0;
    const DatabaseValue& value = (*row)[0];
    if (const int64_t* integer = value.integerIf()) return *integer;
    if (const std::string* text = value.textIf()) return IntegerText::decimal64(*text).value_or(0);
    return 0;
}

// A LIKE pattern matching texts that start with `prefix`, with "\" as the escape.
std::string prefixPattern(std::string_view prefix) {
    std::string pattern;
    for (char c : prefix) {
        if (c == '_' || c == '%' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

int64_t bytesOnDisk(const std::filesystem::path& path) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<uintmax_t>(INT64_MAX)) return 0;
    return static_cast<int64_t>(size);
}

// None for a stored stamp beyond what an instant holds (a damaged row), rather than a wrapped day.
std::optional<std::string> dayKey(int64_t seconds, const Calendar& calendar) {
    std::optional<Instant> instant = instantIfRepresentable(seconds);
    if (!instant) return std::nullopt;
    return LocalDay::dayKey(*instant, calendar);
}

}  // namespace

const std::vector<std::string>& DiagnosticDatabaseFacts::legacyTables() {
    static const std::vector<std::string> tables = {"threads", "thread_aliases", "thread_days", "weeks", "questions"};
    return tables;
}

const std::vector<std::string>& DiagnosticDatabaseFacts::countedTables() {
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> names = {"events",       "changes",         "agent_work", "day_places",
                                          "activity_days", "days",           "collector_state",
                                          "access_log",   "history_erased"};
        names.insert(names.end(), legacyTables().begin(), legacyTables().end());
        return names;
    }();
    return tables;
}

DiagnosticDatabaseFacts DiagnosticDatabaseFacts::load(Database& database, Instant now, const Calendar& calendar) {
    const int64_t startOfDay = LocalDay::range(now, calendar).start;
    DiagnosticDatabaseFacts facts = database.read([&](Connection& connection) {
        DiagnosticDatabaseFacts read;
        std::set<std::string> tables;
        for (const Row& row : connection.rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
            tables.insert(row.get<std::string>(0));
        }
        read.pageCount = pragmaInteger(connection, "PRAGMA page_count");
        read.pageSize = pragmaInteger(connection, "PRAGMA page_size");
        read.freePages = pragmaInteger(connection, "PRAGMA freelist_count");
        read.journalMode = connection.value<std::string>("PRAGMA journal_mode").value_or("");
        read.autoVacuum = pragmaInteger(connection, "PRAGMA auto_vacuum");
        if (tables.count(DatabaseMigrations::recordTable)) read.migrations = DatabaseMigrations::applied(connection);
        for (const std::string& table : countedTables()) {
            if (!tables.count(table)) continue;
            read.rows[table] = connection.value<int64_t>("SELECT COUNT(*) FROM " + table).value_or(0);
        }

        std::optional<std::string> oldestEventDay;
        if (tables.count("events")) {
            for (const Row& row : connection.rows(
                     "SELECT kind, COUNT(*) AS n, MAX(COALESCE(last_ts, ts)) AS latest FROM events GROUP BY kind")) {
                std::string kind = row.get<std::string>("kind");
                read.eventsByKind[kind] = row.get<int64_t>("n");
                if (std::optional<int64_t> latest = row.optional<int64_t>("latest")) read.latest[kind] = *latest;
            }
            read.today["events"] =
                connection.value<int64_t>("SELECT COUNT(*) FROM events WHERE ts >= ?", {startOfDay}).value_or(0);
            if (std::optional<int64_t> oldest = connection.value<int64_t>("SELECT MIN(ts) FROM events")) {
                oldestEventDay = dayKey(*oldest, calendar);
            }
        }
        read.oldestRawDay = oldestEventDay;
        if (tables.count("changes")) {
            if (std::optional<int64_t> latest = connection.value<int64_t>("SELECT MAX(bucket_ts) FROM changes")) {
                read.latest["changes"] = *latest;
            }
            read.today["changes"] =
                connection.value<int64_t>("SELECT COUNT(*) FROM changes WHERE bucket_ts >= ?", {startOfDay})
                    .value_or(0);
            if (std::optional<int64_t> oldest = connection.value<int64_t>("SELECT MIN(bucket_ts) FROM changes")) {
                std::optional<std::string> changesDay = dayKey(*oldest, calendar);
                if (changesDay) read.oldestRawDay = oldestEventDay ? std::min(*oldestEventDay, *changesDay) : *changesDay;
            }
        }
        if (tables.count("agent_work")) {
            read.openAgentWork =
                connection.value<int64_t>("SELECT COUNT(*) FROM agent_work WHERE end_ts IS NULL").value_or(0);
            if (std::optional<int64_t> latest =
                    connection.value<int64_t>("SELECT MAX(COALESCE(last_ts, start_ts)) FROM agent_work")) {
                read.latest["agent_work"] = *latest;
            }
            read.today["agent_work"] =
                connection.value<int64_t>("SELECT COUNT(*) FROM agent_work WHERE start_ts >= ?", {startOfDay})
                    .value_or(0);
        }
        if (tables.count("activity_days")) {
            read.oldestActivityDay = connection.value<std::string>("SELECT MIN(date) FROM activity_days");
        }
        if (tables.count("days")) {
            read.daysWithStats =
                connection.value<int64_t>("SELECT COUNT(*) FROM days WHERE stats_json IS NOT NULL").value_or(0);
        }
        if (tables.count("collector_state")) readState(connection, read);
        return read;
    });
    facts.sizeBytes = database.sizeBytes();
    if (const std::optional<std::filesystem::path>& file = database.fileURL()) {
        facts.walBytes = bytesOnDisk(file->string() + "-wal");
    }
    return facts;
}

void DiagnosticDatabaseFacts::readState(Connection& connection, DiagnosticDatabaseFacts& facts) {
    facts.heartbeat = integerState(connection, "session.heartbeat");
    facts.claudeInboxOffset = integerState(connection, "claude.inbox_offset");
    facts.lastVacuum = integerState(connection, "retention.last_vacuum");
    facts.maintenanceLastDay =
        connection.value<std::string>("SELECT value FROM collector_state WHERE key = ?", {"maintenance.last_day"});
    const size_t prefixLength = std::string_view(statusKeyPrefix).size();
    for (const Row& row : connection.rows("SELECT key, value FROM collector_state WHERE key LIKE ? ESCAPE '\\'",
                                          {prefixPattern(statusKeyPrefix)})) {
        std::optional<std::string> value = row.optional<std::string>(1);
        if (!value) continue;
        facts.storedStatuses[row.get<std::string>(0).substr(prefixLength)] = *value;
    }
}

}  // namespace morrowlake
