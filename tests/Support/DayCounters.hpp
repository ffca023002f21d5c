#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Core/Database/ChangePathsSchema.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DayVersionsSchema.hpp"

namespace morrowlake::testing {

// The counters the triggers keep, and the same counters counted afresh from the rows.
struct DayCounters {
    using Slots = std::map<std::tuple<std::string, int64_t>, std::vector<std::optional<int64_t>>>;
    using Paths = std::vector<std::tuple<int64_t, std::string, std::string, std::string, int64_t>>;

    // Every source's slots of the rows before the seal, straight from the rows.
    static Slots freshSlots(Connection& db) {
        const int64_t sealed = *DayVersionsSchema::sealedUntil(db);
        Slots slots;
        for (const DayVersionsSchema::Source& s : DayVersionsSchema::sources()) {
            const std::string sql = "SELECT " + s.slot("r") + ", COUNT(*), SUM(" + s.samples("r") + "), SUM(" +
                                    s.hidden("r") + "), MAX(" + s.latest("r") + "), MAX(" + s.end("r") +
                                    "), MAX(r.id), SUM(" + s.checksum("r") + ") FROM " + s.table + " AS r WHERE " +
                                    s.counted("r", sealed) + " GROUP BY 1";
            for (const Row& row : db.rows(sql)) {
                std::vector<std::optional<int64_t>> values;
                for (int i = 1; i <= 7; ++i) values.push_back(row.optional<int64_t>(i));
                slots[{s.name, row.get<int64_t>(0)}] = values;
            }
        }
        return slots;
    }

    static Slots storedSlots(Connection& db) {
        Slots slots;
        for (const Row& row : db.rows("SELECT * FROM day_versions")) {
            std::vector<std::optional<int64_t>> values;
            for (int i = 2; i <= 7; ++i) values.push_back(row.optional<int64_t>(i));
            values.push_back(row.size() > 8 ? row.optional<int64_t>(8) : std::nullopt);  // the checksum
            slots[{row.get<std::string>(0), row.get<int64_t>(1)}] = values;
        }
        return slots;
    }

    static Paths paths(Connection& db, const std::string& sql) {
        Paths result;
        for (const Row& row : db.rows(sql)) {
            result.emplace_back(row.get<int64_t>(0), row.get<std::string>(1), row.get<std::string>(2),
                                row.get<std::string>(3), row.get<int64_t>(4));
        }
        return result;
    }
    static Paths storedPaths(Connection& db) {
        return paths(db, "SELECT is_dir, root, folder, path, row_count FROM change_paths ORDER BY 1, 2, 3, 4");
    }
    static Paths freshPaths(Connection& db) {
        return paths(db, "SELECT is_dir, root, " + ChangePathsSchema::folderSQL("path") +
                             ", path, COUNT(*) FROM changes WHERE bucket_ts < (SELECT until FROM "
                             "change_paths_sealed) GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");
    }

    // Counts and checksums exact; each greatest value exact or unknown (NULL), never wrong;
    // every path's row count exact.
    static void expectOfTheRows(Database& database, const std::string& after) {
        SCOPED_TRACE(after);
        const Slots fresh = database.read([](Connection& db) { return freshSlots(db); });
        const Slots stored = database.read([](Connection& db) { return storedSlots(db); });
        ASSERT_EQ(stored.size(), fresh.size());
        for (const auto& [key, values] : fresh) {
            auto found = stored.find(key);
            ASSERT_NE(found, stored.end()) << std::get<0>(key) << " " << std::get<1>(key);
            for (size_t i = 0; i < 3; ++i) EXPECT_EQ(found->second[i], values[i]) << std::get<0>(key) << " column " << i;
            for (size_t i = 3; i < 6; ++i) {
                if (found->second[i]) {
                    EXPECT_EQ(found->second[i], values[i]) << std::get<0>(key) << " column " << i;
                }
            }
            EXPECT_EQ(found->second[6], values[6]) << std::get<0>(key) << " checksum";
        }
        EXPECT_EQ(database.read([](Connection& db) { return storedPaths(db); }),
                  database.read([](Connection& db) { return freshPaths(db); }));
    }
};

}  // namespace morrowlake::testing
