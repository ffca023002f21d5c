#include "Core/Database/DatabaseMigrations.hpp"

#include <algorithm>

#include "Core/Database/ChangePathsSchema.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DayVersionsSchema.hpp"

namespace morrowlake {

namespace {

constexpr const char* v1Initial = R"sql(
CREATE TABLE events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ts INTEGER NOT NULL,
    kind TEXT NOT NULL,
    source TEXT NOT NULL,
    key TEXT,
    payload TEXT,
    last_ts INTEGER,
    samples INTEGER
);
CREATE INDEX idx_events_ts ON events(ts);
CREATE INDEX idx_events_kind_ts ON events(kind, ts);
CREATE TABLE collector_state (
    key TEXT PRIMARY KEY,
    value TEXT
);
CREATE TABLE days (
    date TEXT PRIMARY KEY,
    status TEXT NOT NULL,
    day_note TEXT,
    active_minutes INTEGER,
    model TEXT,
    attempts INTEGER NOT NULL DEFAULT 0,
    events_max_ts INTEGER,
    digest_json TEXT,
    created_at INTEGER,
    updated_at INTEGER
);
CREATE TABLE weeks (
    iso_week TEXT PRIMARY KEY,
    rollup_json TEXT,
    created_at INTEGER
);
CREATE TABLE threads (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    summary TEXT,
    first_active TEXT,
    last_active TEXT,
    status TEXT NOT NULL,
    created_at INTEGER
);
CREATE TABLE thread_aliases (
    thread_id TEXT NOT NULL,
    name TEXT NOT NULL,
    since TEXT,
    PRIMARY KEY (thread_id, name)
);
CREATE TABLE thread_days (
    thread_id TEXT NOT NULL,
    date TEXT NOT NULL,
    intensity INTEGER,
    summary TEXT,
    evidence_json TEXT,
    PRIMARY KEY (thread_id, date)
);
CREATE INDEX idx_thread_days_date ON thread_days(date);
CREATE TABLE questions (
    id INTEGER PRIMARY KEY,
    ts INTEGER NOT NULL
);
)sql";

constexpr const char* v2DayStats = R"sql(
ALTER TABLE days ADD COLUMN stats_json TEXT;
)sql";

constexpr const char* v3AccessLog = R"sql(
CREATE TABLE access_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ts INTEGER NOT NULL,
    client TEXT,
    action TEXT,
    detail TEXT,
    rows INTEGER
);
CREATE INDEX idx_access_log_ts ON access_log(ts);
)sql";

constexpr const char* v4Places = R"sql(
CREATE TABLE day_places (
    date TEXT PRIMARY KEY,
    schema INTEGER NOT NULL DEFAULT 1,
    places_json TEXT,
    updated_at INTEGER
);
CREATE TABLE changes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    bucket_ts INTEGER NOT NULL,
    root TEXT NOT NULL,
    path TEXT NOT NULL,
    is_dir INTEGER NOT NULL DEFAULT 0,
    here INTEGER NOT NULL DEFAULT 0,
    away INTEGER NOT NULL DEFAULT 0,
    agent INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX idx_changes_key ON changes(bucket_ts, root, path);
CREATE INDEX idx_changes_ts ON changes(bucket_ts);
CREATE TABLE agent_work (
    id INTEGER PRIMARY KEY,
    tool TEXT NOT NULL,
    workdir TEXT,
    session_id TEXT,
    start_ts INTEGER NOT NULL,
    end_ts INTEGER,
    prompts INTEGER DEFAULT 0
);
CREATE INDEX idx_agent_work_start ON agent_work(start_ts);
CREATE INDEX idx_agent_work_session ON agent_work(tool, session_id);
CREATE INDEX idx_agent_work_end ON agent_work(end_ts);
)sql";

constexpr const char* v5ChangeFlags = R"sql(
ALTER TABLE changes ADD COLUMN flags INTEGER NOT NULL DEFAULT 0;
)sql";

constexpr const char* v6AgentWorkLastTs = R"sql(
ALTER TABLE agent_work ADD COLUMN last_ts INTEGER;
UPDATE agent_work SET last_ts = COALESCE(end_ts, start_ts);
)sql";

constexpr const char* v7HistoryTools = R"sql(
CREATE TABLE history_erased (
    start_ts INTEGER NOT NULL,
    end_ts INTEGER NOT NULL
);
CREATE TABLE activity_days (
    date TEXT PRIMARY KEY,
    records_json TEXT NOT NULL
);
CREATE TRIGGER forget_delayed_events BEFORE INSERT ON events
WHEN NEW.kind != 'session' AND EXISTS (SELECT 1 FROM history_erased
    WHERE NEW.ts >= start_ts AND NEW.ts < end_ts)
BEGIN SELECT RAISE(IGNORE); END;
CREATE TRIGGER forget_delayed_agent_work BEFORE INSERT ON agent_work
WHEN EXISTS (SELECT 1 FROM history_erased
    WHERE NEW.start_ts < end_ts AND COALESCE(NEW.end_ts, NEW.start_ts + 1) > start_ts)
BEGIN SELECT RAISE(IGNORE); END;
)sql";

constexpr const char* v8ReviewFixes = R"sql(
CREATE TRIGGER forget_delayed_changes BEFORE INSERT ON changes
WHEN EXISTS (SELECT 1 FROM history_erased
    WHERE NEW.bucket_ts < end_ts AND NEW.bucket_ts + 900 > start_ts)
BEGIN SELECT RAISE(IGNORE); END;
ALTER TABLE activity_days ADD COLUMN fingerprint TEXT;
)sql";

constexpr const char* v9AccessConsent = R"sql(
CREATE TABLE access_consent (
    id INTEGER PRIMARY KEY,
    settings_json TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
)sql";

// Indexes only: no stored row and no statement's result changes. Each serves a reader that
// would otherwise read history from its start: the open-row lookup of agent work (one seek
// instead of every row of the tool), the lower bound of the span readers (the longest closed
// interval), the stored folders of changes (one seek per folder), and the erase triggers run
// by every insert (ranges ending after the new row).
constexpr const char* v10ReaderIndexes = R"sql(
CREATE INDEX idx_agent_work_open ON agent_work(tool, COALESCE(session_id, ''), start_ts) WHERE end_ts IS NULL;
CREATE INDEX idx_agent_work_length ON agent_work(end_ts - start_ts) WHERE end_ts IS NOT NULL;
CREATE INDEX idx_changes_folder ON changes(is_dir, root, rtrim(path, replace(path, '/', '')), path);
CREATE INDEX idx_history_erased_end ON history_erased(end_ts, start_ts);
)sql";

// The counters an archive was sliced from, so a finished day that still has raw rows is read
// from its archive instead of sliced again while they stand (ActivityHistoryStore::stamp).
constexpr const char* v13ActivityStamps = R"sql(
ALTER TABLE activity_days ADD COLUMN stamp TEXT;
)sql";

// The lane catalogue's distinct contexts of the archived days, one row, so a new process reads
// them instead of decoding every archive (ActivityHistoryStore::catalogContexts).
constexpr const char* v14ActivityCatalog = R"sql(
CREATE TABLE activity_catalog (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    days_json TEXT NOT NULL,
    contexts_json TEXT NOT NULL
);
)sql";

// What deriving a finished day from its raw rows gave, under the key of the rows it read, so
// a new process takes the day without its change rows (DayResultStore).
constexpr const char* v15DayResults = R"sql(
CREATE TABLE day_results (
    date TEXT PRIMARY KEY,
    derived_key TEXT NOT NULL,
    result BLOB NOT NULL
);
)sql";

}  // namespace

const std::vector<DatabaseMigration>& DatabaseMigrations::all() {
    static const std::vector<DatabaseMigration> migrations{
        {"v1_initial", v1Initial},
        {"v2_day_stats", v2DayStats},
        {"v3_access_log", v3AccessLog},
        {"v4_places", v4Places},
        {"v5_change_flags", v5ChangeFlags},
        {"v6_agent_work_last_ts", v6AgentWorkLastTs},
        {"v7_history_tools", v7HistoryTools},
        {"v8_review_fixes", v8ReviewFixes},
        {"v9_access_consent", v9AccessConsent},
        {"v10_reader_indexes", v10ReaderIndexes},
        // Per-day counters of the raw tables, kept by triggers (DayVersionsSchema).
        {"v11_day_versions", DayVersionsSchema::migrationScript().c_str()},
        // The distinct paths of the change rows, counted by triggers (ChangePathsSchema).
        {"v12_change_paths", ChangePathsSchema::migrationScript().c_str()},
        {"v13_activity_stamps", v13ActivityStamps},
        {"v14_activity_catalog", v14ActivityCatalog},
        {"v15_day_results", v15DayResults},
        // A checksum of each quarter hour's agent intervals beside their counters.
        {"v16_agent_work_checksum", DayVersionsSchema::checksumMigrationScript().c_str()},
    };
    return migrations;
}

std::vector<std::string> DatabaseMigrations::identifiers() {
    std::vector<std::string> result;
    for (const auto& migration : all()) result.emplace_back(migration.identifier);
    return result;
}

std::vector<std::string> DatabaseMigrations::applied(Connection& connection) {
    std::vector<std::string> result;
    if (!connection.tableExists(recordTable)) return result;
    for (const Row& row : connection.rows(std::string("SELECT identifier FROM ") + recordTable + " ORDER BY rowid")) {
        result.push_back(row.get<std::string>(0));
    }
    return result;
}

std::vector<DatabaseMigration> DatabaseMigrations::pending(Connection& connection, std::optional<size_t> limit) {
    std::vector<std::string> done = applied(connection);
    std::vector<DatabaseMigration> result;
    size_t count = std::min(limit.value_or(all().size()), all().size());
    for (size_t i = 0; i < count; ++i) {
        const DatabaseMigration& migration = all()[i];
        if (std::find(done.begin(), done.end(), migration.identifier) == done.end()) result.push_back(migration);
    }
    return result;
}

void DatabaseMigrations::apply(Connection& connection, const DatabaseMigration& migration) {
    connection.executeScript(std::string("CREATE TABLE IF NOT EXISTS ") + recordTable +
                             " (identifier TEXT NOT NULL PRIMARY KEY)");
    connection.executeScript(migration.script);
    connection.execute(std::string("INSERT INTO ") + recordTable + " (identifier) VALUES (?)", {migration.identifier});
}

}  // namespace morrowlake
