#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Database/Database.hpp"
#include "Core/Days/WeekRollup.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Row;

// One row of `weeks`.
struct WeekRecord {
    std::string isoWeek;
    std::optional<std::string> rollupJSON;
    std::optional<int64_t> createdAt;

    const std::string& id() const { return isoWeek; }
    // None when the text is absent or no longer decodes; the error is dropped.
    std::optional<WeekRollup> rollup() const;

    // By column name: `iso_week` required, the others absent when NULL.
    static WeekRecord fromRow(const Row& row);

    friend bool operator==(const WeekRecord&, const WeekRecord&) = default;
};

// The owner of table `weeks`: one row per ISO week key with its roll-up as JSON text. Holds
// only the database and the clock; every call reads the table afresh, blocks, and throws the
// database's errors unchanged. Any text is a key: the store never checks its form.
class WeekStore {
public:
    static constexpr const char* weekSQL = "SELECT * FROM weeks WHERE iso_week = ?";
    static constexpr const char* recentWeeksSQL = "SELECT * FROM weeks ORDER BY iso_week DESC LIMIT ?";
    static constexpr const char* weeksSQLPrefix = "SELECT iso_week, rollup_json, created_at FROM weeks";
    static constexpr const char* weekKeysSQL = "SELECT iso_week FROM weeks ORDER BY iso_week ASC";
    static constexpr const char* existsSQL = "SELECT EXISTS(SELECT 1 FROM weeks WHERE iso_week = ?)";
    static constexpr const char* storeSQL =
        "INSERT INTO weeks (iso_week, rollup_json, created_at)\n"
        "VALUES (?, ?, ?)\n"
        "ON CONFLICT(iso_week) DO UPDATE SET rollup_json = excluded.rollup_json";
    static constexpr const char* deleteSQL = "DELETE FROM weeks WHERE iso_week = ?";

    WeekStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock);

    std::optional<WeekRecord> week(std::string_view isoWeek);
    // None without a row, with a NULL text, or with one that does not decode.
    std::optional<WeekRollup> rollup(std::string_view isoWeek);
    // Newest first; a negative limit gives every row.
    std::vector<WeekRecord> recentWeeks(int64_t limit);
    // Oldest first.
    std::vector<std::string> weekKeys();
    // The weeks between the given bounds (both included, compared as text), ascending; an
    // absent bound does not limit.
    std::vector<WeekRecord> weeks(const std::optional<std::string>& fromWeek, const std::optional<std::string>& toWeek);
    bool exists(std::string_view isoWeek);
    // Encodes before writing; a later store keeps the first created_at.
    void store(const WeekRollup& rollup, std::string_view isoWeek);
    // Whether a row went.
    bool deleteWeek(std::string_view isoWeek);

private:
    std::shared_ptr<Database> database_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace morrowlake
