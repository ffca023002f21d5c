#include "Core/Database/DatabaseMigrations.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

const std::vector<std::string> allIdentifiers{
    "v1_initial",      "v2_day_stats",          "v3_access_log",    "v4_places",        "v5_change_flags",
    "v6_agent_work_last_ts", "v7_history_tools", "v8_review_fixes", "v9_access_consent",
    "v10_reader_indexes", "v11_day_versions", "v12_change_paths",
    "v13_activity_stamps", "v14_activity_catalog", "v15_day_results", "v16_agent_work_checksum"};

std::vector<std::string> appliedIn(Database& db) {
    return db.read([](Connection& c) { return DatabaseMigrations::applied(c); });
}

TEST(DatabaseMigrationsTest, TheThirteenMigrationsAreNamedAndOrdered) {
    EXPECT_EQ(DatabaseMigrations::identifiers(), allIdentifiers);
    EXPECT_STREQ(DatabaseMigrations::recordTable, "morrowlake_migrations");
}

TEST(DatabaseMigrationsTest, EachEarlierVersionMigratesToTheLastBehindAnEncryptedBackup) {
    testing::ScopedUmask umask(0);
    for (size_t version = 0; version <= allIdentifiers.size(); ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        testing::TemporaryDirectory folder;
        const auto url = folder / "morrowlake.sqlite";
        const auto backup = folder / "morrowlake.sqlite.pre-migration";
        const DatabaseKey key = DatabaseKey::random();
        {
            auto old = Database::open(url, key, std::nullopt, {.migrationLimitForTesting = version});
            ASSERT_EQ(appliedIn(*old), std::vector<std::string>(allIdentifiers.begin(), allIdentifiers.begin() + version));
            old->write([&](Connection& c) {
                if (version >= 1) c.execute("INSERT INTO collector_state (key, value) VALUES ('kept', 'secret-value')");
                if (version >= 4 && version < 6) {
                    c.execute("INSERT INTO agent_work (tool, workdir, start_ts, end_ts, prompts) VALUES "
                              "('claude', '/w', 100, 250, 1), ('codex', '/w', 300, NULL, 0)");
                }
            });
        }
        ASSERT_FALSE(std::filesystem::exists(backup));

        auto db = Database::open(url, key, backup);
        EXPECT_EQ(appliedIn(*db), allIdentifiers);
        EXPECT_EQ(db->didMigrate(), version < allIdentifiers.size());
        if (version >= 1) {
            EXPECT_EQ(db->read([](Connection& c) {
                return c.value<std::string>("SELECT value FROM collector_state WHERE key = 'kept'");
            }),
                      "secret-value");
        }
        if (version >= 4 && version < 6) {  // the later migration filled last_ts
            auto lastTs = db->read([](Connection& c) {
                std::vector<int64_t> values;
                for (const Row& row : c.rows("SELECT last_ts FROM agent_work ORDER BY id")) {
                    values.push_back(row.get<int64_t>("last_ts"));
                }
                return values;
            });
            EXPECT_EQ(lastTs, (std::vector<int64_t>{250, 300}));
        }

        if (version == allIdentifiers.size()) {
            EXPECT_FALSE(std::filesystem::exists(backup)) << "nothing migrated, yet a backup was written";
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(backup));
        EXPECT_EQ(testing::fileMode(backup), 0600u);
        EXPECT_EQ(DatabaseFileState::of(backup), DatabaseFileState::encrypted);
        EXPECT_FALSE(testing::fileContains(backup, "secret-value"));
        for (const auto& name : testing::folderEntries(folder.path())) {
            EXPECT_EQ(name.find("export"), std::string::npos) << name;  // no temporary left behind
        }
        // The backup holds the database as it was before migrating.
        auto saved = Database::openReadOnly(backup, key);
        EXPECT_EQ(appliedIn(*saved),
                  std::vector<std::string>(allIdentifiers.begin(), allIdentifiers.begin() + version));
    }
}

TEST(DatabaseMigrationsTest, TheSchemaHoldsEveryTableIndexAndTrigger) {
    auto db = Database::openInMemory();
    auto objects = db->read([](Connection& c) {
        std::map<std::string, std::string> result;
        for (const Row& row : c.rows("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")) {
            result[row.get<std::string>("name")] = row.get<std::string>("type");
        }
        return result;
    });
    const std::map<std::string, std::string> expected{
        {"events", "table"},          {"idx_events_ts", "index"},           {"idx_events_kind_ts", "index"},
        {"collector_state", "table"}, {"days", "table"},                    {"weeks", "table"},
        {"threads", "table"},         {"thread_aliases", "table"},          {"thread_days", "table"},
        {"idx_thread_days_date", "index"}, {"questions", "table"},          {"access_log", "table"},
        {"idx_access_log_ts", "index"},    {"day_places", "table"},         {"changes", "table"},
        {"idx_changes_key", "index"},      {"idx_changes_ts", "index"},     {"agent_work", "table"},
        {"idx_agent_work_start", "index"}, {"idx_agent_work_session", "index"}, {"idx_agent_work_end", "index"},
        {"history_erased", "table"},       {"activity_days", "table"},      {"access_consent", "table"},
        {"forget_delayed_events", "trigger"}, {"forget_delayed_changes", "trigger"},
        {"forget_delayed_agent_work", "trigger"}, {"morrowlake_migrations", "table"},
        {"idx_agent_work_open", "index"},  {"idx_agent_work_length", "index"}, {"change_paths", "table"},
        {"change_paths_sealed", "table"},
        {"idx_history_erased_end", "index"}, {"day_versions", "table"}, {"day_versions_sealed", "table"},
        {"activity_catalog", "table"},     {"day_results", "table"},
    };
    std::map<std::string, std::string> counted = expected;
    for (const char* table : {"events", "changes", "agent_work"})
        for (const char* write : {"insert", "delete", "update"})
            counted[std::string("day_versions_") + table + "_" + write] = "trigger";
    for (const char* write : {"insert", "delete", "update"}) counted[std::string("change_paths_") + write] = "trigger";
    EXPECT_EQ(objects, counted);

    // Column names in the order readers of whole rows rely on.
    const std::map<std::string, std::vector<std::string>> columns{
        {"events", {"id", "ts", "kind", "source", "key", "payload", "last_ts", "samples"}},
        {"days", {"date", "status", "day_note", "active_minutes", "model", "attempts", "events_max_ts", "digest_json",
                  "created_at", "updated_at", "stats_json"}},
        {"access_log", {"id", "ts", "client", "action", "detail", "rows"}},
        {"changes", {"id", "bucket_ts", "root", "path", "is_dir", "here", "away", "agent", "flags"}},
        {"agent_work", {"id", "tool", "workdir", "session_id", "start_ts", "end_ts", "prompts", "last_ts"}},
        {"day_places", {"date", "schema", "places_json", "updated_at"}},
        {"activity_days", {"date", "records_json", "fingerprint", "stamp"}},
        {"access_consent", {"id", "settings_json", "updated_at"}},
        {"history_erased", {"start_ts", "end_ts"}},
        {"day_versions", {"source", "slot", "row_count", "samples", "hidden", "max_ts", "max_end", "max_id", "checksum"}},
        {"change_paths", {"is_dir", "root", "folder", "path", "row_count"}},
        {"day_results", {"date", "derived_key", "result"}},
    };
    for (const auto& [table, names] : columns) {
        auto actual = db->read([&](Connection& c) {
            std::vector<std::string> result;
            for (const Row& row : c.rows("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table})) {
                result.push_back(row.get<std::string>(0));
            }
            return result;
        });
        EXPECT_EQ(actual, names) << table;
    }
    // Defaults the writers leave out.
    db->write([](Connection& c) {
        c.execute("INSERT INTO changes (bucket_ts, root, path) VALUES (0, '/r', 'p')");
        c.execute("INSERT INTO days (date, status) VALUES ('2024-01-01', 'pending')");
        c.execute("INSERT INTO day_places (date) VALUES ('2024-01-01')");
    });
    auto defaults = db->read([](Connection& c) {
        return std::vector<int64_t>{
            *c.value<int64_t>("SELECT is_dir + here + away + agent + flags FROM changes"),
            *c.value<int64_t>("SELECT attempts FROM days"),
            *c.value<int64_t>("SELECT schema FROM day_places"),
        };
    });
    EXPECT_EQ(defaults, (std::vector<int64_t>{0, 0, 1}));
}

TEST(DatabaseMigrationsTest, InsertTriggersDropLateRowsOfAnErasedRange) {
    auto db = Database::openInMemory();
    db->write([](Connection& c) { c.execute("INSERT INTO history_erased (start_ts, end_ts) VALUES (1000, 2000)"); });

    struct Case {
        const char* what;
        std::string sql;
        DatabaseArguments arguments;
        bool kept;
    };
    const std::string event = "INSERT INTO events (ts, kind, source) VALUES (?, ?, 'test')";
    const std::string change = "INSERT INTO changes (bucket_ts, root, path) VALUES (?, '/r', ?)";
    const std::string work =
        "INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
        "VALUES ('claude', '/w', NULL, ?, ?, ?, 0)";
    const Case cases[] = {
        {"event just before", event, {999, "window"}, true},
        {"event at the start", event, {1000, "window"}, false},
        {"event at the last second", event, {1999, "wifi"}, false},
        {"event at the end", event, {2000, "window"}, true},
        {"session inside", event, {1500, "session"}, true},
        {"bucket ending at the start", change, {100, "a"}, true},
        {"bucket reaching in", change, {101, "b"}, false},
        {"bucket inside", change, {1800, "c"}, false},
        {"bucket at the end", change, {2000, "d"}, true},
        {"work ending at the start", work, {500, 1000, 1000}, true},
        {"work reaching in", work, {500, 1001, 1001}, false},
        {"open work one second before", work, {999, nullptr, 999}, true},
        {"open work at the start", work, {1000, nullptr, 1000}, false},
        {"open work at the end", work, {2000, nullptr, 2000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = db->write([&](Connection& connection) {
            std::optional<int64_t> id = connection.insert(c.sql, c.arguments);
            return std::make_pair(id, connection.changes());
        });
        EXPECT_EQ(result.first.has_value(), c.kept);
        EXPECT_EQ(result.second, c.kept ? 1 : 0);
    }
}

TEST(DatabaseMigrationsTest, AnUpsertIntoChangesIsDroppedInsideAnErasedRange) {
    auto db = Database::openInMemory();
    const std::string upsert =
        "INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/r', 'a', 1)\n"
        "ON CONFLICT(bucket_ts, root, path) DO UPDATE SET here = here + excluded.here";
    auto here = [&](int64_t bucket) {
        return db->read([&](Connection& c) {
            return c.value<int64_t>("SELECT here FROM changes WHERE bucket_ts = ?", {bucket});
        });
    };
    db->write([&](Connection& c) {
        c.execute(upsert, {1800});
        c.execute(upsert, {3600});
        c.execute("INSERT INTO history_erased (start_ts, end_ts) VALUES (1500, 3000)");
    });

    auto upserted = [&](int64_t bucket) {
        return db->write([&](Connection& c) {
            c.execute(upsert, {bucket});
            return std::make_pair(c.changes(), c.lastInsertRowID());
        });
    };
    EXPECT_EQ(upserted(1800), std::make_pair(int64_t{0}, std::optional<int64_t>()));  // dropped, not updated
    EXPECT_EQ(here(1800), 1);
    EXPECT_EQ(upserted(2700), std::make_pair(int64_t{0}, std::optional<int64_t>()));  // dropped, not inserted
    EXPECT_EQ(here(2700), std::nullopt);
    EXPECT_EQ(upserted(3600), std::make_pair(int64_t{1}, std::optional<int64_t>()));  // updated: no new row id
    EXPECT_EQ(here(3600), 2);
}

TEST(DatabaseMigrationsTest, EraseTriggersSeekTheErasedRangesInsteadOfReadingThemAll) {
    auto db = Database::openInMemory();
    const std::vector<Row> triggers = db->read([](Connection& c) {
        return c.rows("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'forget_%' ORDER BY name");
    });
    ASSERT_EQ(triggers.size(), 3u);
    for (const Row& trigger : triggers) {
        SCOPED_TRACE(trigger.get<std::string>(0));
        // The trigger's own test of history_erased, with the new row's values as parameters.
        const std::string text = trigger.get<std::string>(1);
        const size_t from = text.find("SELECT 1 FROM history_erased");
        const size_t to = text.find(")\nBEGIN", from);
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        std::string condition = text.substr(from, to - from);
        auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        for (size_t at = condition.find("NEW."); at != std::string::npos; at = condition.find("NEW.", at)) {
            size_t end = at + 4;
            while (end < condition.size() && isWord(condition[end])) ++end;
            condition.replace(at, end - at, "?");
        }
        const std::vector<std::string> plan = testing::queryPlan(*db, condition);
        ASSERT_FALSE(plan.empty()) << condition;
        for (const std::string& line : plan) {
            EXPECT_NE(line.find("USING COVERING INDEX idx_history_erased_end (end_ts>?)"), std::string::npos)
                << condition << ": " << line;
        }
    }
}

}  // namespace
}  // namespace morrowlake
