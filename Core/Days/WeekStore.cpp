#include "Core/Days/WeekStore.hpp"

#include <exception>
#include <utility>

#include "Core/Database/Connection.hpp"
#include "Core/Database/Row.hpp"

namespace morrowlake {

std::optional<WeekRollup> WeekRecord::rollup() const {
    if (!rollupJSON) return std::nullopt;
    try {
        return WeekRollup::fromJSON(*rollupJSON);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

WeekRecord WeekRecord::fromRow(const Row& row) {
    WeekRecord record;
    record.isoWeek = row.get<std::string>("iso_week");
    record.rollupJSON = row.optional<std::string>("rollup_json");
    record.createdAt = row.optional<int64_t>("created_at");
    return record;
}

WeekStore::WeekStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock)
    : database_(std::move(database)), clock_(std::move(clock)) {}

std::optional<WeekRecord> WeekStore::week(std::string_view isoWeek) {
    return database_->read([&](Connection& db) -> std::optional<WeekRecord> {
        std::optional<Row> row = db.row(weekSQL, {isoWeek});
        if (!row) return std::nullopt;
        return WeekRecord::fromRow(*row);
    });
}

std::optional<WeekRollup> WeekStore::rollup(std::string_view isoWeek) {
    std::optional<WeekRecord> record = week(isoWeek);
    if (!record) return std::nullopt;
    return record->rollup();
}

std::vector<WeekRecord> WeekStore::recentWeeks(int64_t limit) {
    return database_->read([&](Connection& db) {
        std::vector<WeekRecord> records;
        db.forEach(recentWeeksSQL, {limit}, [&](const Row& row) { records.push_back(WeekRecord::fromRow(row)); });
        return records;
    });
}

std::vector<WeekRecord> WeekStore::weeks(const std::optional<std::string>& fromWeek,
                                         const std::optional<std::string>& toWeek) {
    std::string sql = weeksSQLPrefix;
    DatabaseArguments arguments;
    if (fromWeek) {
        sql += " WHERE iso_week >= ?";
        arguments.emplace_back(*fromWeek);
    }
    if (toWeek) {
        sql += fromWeek ? " AND iso_week <= ?" : " WHERE iso_week <= ?";
        arguments.emplace_back(*toWeek);
    }
    sql += " ORDER BY iso_week ASC";
    return database_->read([&](Connection& db) {
        std::vector<WeekRecord> records;
        db.forEach(sql, arguments, [&](const Row& row) { records.push_back(WeekRecord::fromRow(row)); });
        return records;
    });
}

std::vector<std::string> WeekStore::weekKeys() {
    return database_->read([&](Connection& db) {
        std::vector<std::string> keys;
        db.forEach(weekKeysSQL, {}, [&](const Row& row) { keys.push_back(row.get<std::string>(0)); });
        return keys;
    });
}

bool WeekStore::exists(std::string_view isoWeek) {
    return database_->read([&](Connection& db) { return db.value<int64_t>(existsSQL, {isoWeek}).value_or(0) != 0; });
}

void WeekStore::store(const WeekRollup& rollup, std::string_view isoWeek) {
    const std::string text = rollup.jsonString();
    const int64_t now = unixSeconds(clock_->now());
    database_->write([&](Connection& db) { db.execute(storeSQL, {isoWeek, text, now}); });
}

bool WeekStore::deleteWeek(std::string_view isoWeek) {
    return database_->write([&](Connection& db) {
        db.execute(deleteSQL, {isoWeek});
        return db.changes() > 0;
    });
}

}  // namespace morrowlake
