#include "Core/Days/DayStore.hpp"

#include <utility>

#include "Core/Database/Connection.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Days/DayRecordError.hpp"

namespace morrowlake {

namespace {

DayStatus statusOf(const std::optional<std::string>& word) {
    return DayStatus::fromRawValue(word.value_or("pending")).value_or(DayStatus::pending);
}

template <class Record>
std::optional<Record> decoded(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        return Record::fromJSON(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<DayRecord> records(Connection& db, std::string_view sql, const DatabaseArguments& arguments) {
    std::vector<DayRecord> result;
    db.forEach(sql, arguments, [&](const Row& row) { result.push_back(DayRecord::fromRow(row)); });
    return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digits(std::string_view text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

std::optional<DayDigest> DayRecord::digest() const { return decoded<DayDigest>(digestJSON); }

std::optional<DayStats> DayRecord::stats() const { return decoded<DayStats>(statsJSON); }

DayRecord DayRecord::fromRow(const Row& row) {
    DayRecord record;
    record.date = row.get<std::string>("date");
    record.status = statusOf(row.optional<std::string>("status"));
    record.dayNote = row.optional<std::string>("day_note");
    record.activeMinutes = row.optional<int64_t>("active_minutes");
    record.model = row.optional<std::string>("model");
    record.attempts = row.optional<int64_t>("attempts").value_or(0);
    record.eventsMaxTs = row.optional<int64_t>("events_max_ts");
    record.digestJSON = row.optional<std::string>("digest_json");
    record.statsJSON = row.optional<std::string>("stats_json");
    record.createdAt = row.optional<int64_t>("created_at");
    record.updatedAt = row.optional<int64_t>("updated_at");
    return record;
}

std::optional<DayStats> DaySummary::stats() const { return decoded<DayStats>(statsJSON); }

DaySummary DaySummary::fromRow(const Row& row) {
    DaySummary summary;
    summary.date = row.get<std::string>("date");
    summary.status = statusOf(row.optional<std::string>("status"));
    summary.activeMinutes = row.optional<int64_t>("active_minutes").value_or(0);
    summary.model = row.optional<std::string>("model");
    summary.statsJSON = row.optional<std::string>("stats_json");
    return summary;
}

DayStore::DayStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock)
    : database_(std::move(database)), clock_(std::move(clock)) {}

int64_t DayStore::now() const { return unixSeconds(clock_->now()); }

bool DayStore::isDayKey(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(text[i])) return false;
    }
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

void DayStore::requireDayKey(std::string_view dayKey) {
    if (!isDayKey(dayKey)) throw DayRecordError::invalidDayKey(dayKey);
}

// MARK: readers

std::optional<DayRecord> DayStore::day(std::string_view dayKey) {
    return database_->read([&](Connection& db) -> std::optional<DayRecord> {
        std::optional<Row> row = db.row(daySQL, {dayKey});
        if (!row) return std::nullopt;
        return DayRecord::fromRow(*row);
    });
}

std::vector<DayRecord> DayStore::recentDays(int64_t limit) {
    return database_->read([&](Connection& db) { return records(db, recentDaysSQL, {limit}); });
}

std::vector<DayRecord> DayStore::days(std::string_view fromDayKey, std::string_view toDayKey) {
    return database_->read([&](Connection& db) { return records(db, daysSQL, {fromDayKey, toDayKey}); });
}

std::vector<DaySummary> DayStore::summaries(std::string_view fromDayKey, std::string_view toDayKey) {
    return database_->read([&](Connection& db) {
        std::vector<DaySummary> result;
        db.forEach(summariesSQL, {fromDayKey, toDayKey},
                   [&](const Row& row) { result.push_back(DaySummary::fromRow(row)); });
        return result;
    });
}

std::vector<std::string> DayStore::dayKeys(DayStatus status) {
    return database_->read([&](Connection& db) {
        std::vector<std::string> result;
        db.forEach(dayKeysSQL, {status.rawValue()},
                   [&](const Row& row) { result.push_back(row.get<std::string>(0)); });
        return result;
    });
}

std::map<std::string, DayStatus> DayStore::statuses(const std::vector<std::string>& dayKeys) {
    std::map<std::string, DayStatus> result;
    if (dayKeys.empty()) return result;
    std::string sql = statusesSQLPrefix;
    DatabaseArguments arguments;
    arguments.reserve(dayKeys.size());
    for (const std::string& key : dayKeys) {
        sql += arguments.empty() ? "?" : ", ?";
        arguments.emplace_back(key);
        result.emplace(key, DayStatus::pending);
    }
    sql += ")";
    database_->read([&](Connection& db) {
        db.forEach(sql, arguments, [&](const Row& row) {
            std::optional<std::string> word = row.optional<std::string>("status");
            if (!word) return;
            result.insert_or_assign(row.get<std::string>("date"), statusOf(word));
        });
    });
    return result;
}

std::optional<DayStats> DayStore::stats(std::string_view dayKey) {
    std::optional<std::string> text =
        database_->read([&](Connection& db) { return db.value<std::string>(statsSQL, {dayKey}); });
    return decoded<DayStats>(text);
}

std::map<std::string, DayStats> DayStore::stats(std::string_view fromDayKey, std::string_view toDayKey) {
    return database_->read([&](Connection& db) {
        std::map<std::string, DayStats> result;
        db.forEach(statsRangeSQL, {fromDayKey, toDayKey}, [&](const Row& row) {
            if (std::optional<DayStats> stats = decoded<DayStats>(row.optional<std::string>(1))) {
                result.insert_or_assign(row.get<std::string>(0), std::move(*stats));
            }
        });
        return result;
    });
}

std::set<std::string> DayStore::dayKeysWithStats() {
    return database_->read([&](Connection& db) {
        std::set<std::string> result;
        db.forEach(dayKeysWithStatsSQL, {}, [&](const Row& row) { result.insert(row.get<std::string>(0)); });
        return result;
    });
}

// MARK: writers

void DayStore::setStats(const DayStats& stats, std::string_view dayKey) {
    requireDayKey(dayKey);
    const std::string text = stats.jsonString();
    const int64_t t = now();
    database_->write([&](Connection& db) { db.execute(setStatsSQL, {dayKey, text, t, t}); });
}

void DayStore::ensureRow(std::string_view dayKey, DayStatus status) {
    requireDayKey(dayKey);
    const int64_t t = now();
    database_->write([&](Connection& db) { db.execute(ensureRowSQL, {dayKey, status.rawValue(), t, t}); });
}

void DayStore::storeDigest(const DayDigest& digest, std::string_view dayKey) {
    requireDayKey(dayKey);
    const std::string text = digest.jsonString();
    const int64_t t = now();
    database_->write([&](Connection& db) { db.execute(storeDigestSQL, {dayKey, digest.dayNote, text, t, t}); });
}

void DayStore::markDone(std::string_view dayKey, const DayDigest& digest, std::string_view model,
                        std::optional<int64_t> activeMinutes, std::optional<int64_t> eventsMaxTs) {
    requireDayKey(dayKey);
    const std::string text = digest.jsonString();
    const int64_t t = now();
    database_->write([&](Connection& db) {
        db.execute(markDoneSQL, {dayKey, digest.dayNote, activeMinutes, model, eventsMaxTs, text, t, t});
    });
}

void DayStore::markFailed(std::string_view dayKey, const std::optional<std::string>& model) {
    requireDayKey(dayKey);
    const int64_t t = now();
    database_->write([&](Connection& db) { db.execute(markFailedSQL, {dayKey, model, t, t}); });
}

int64_t DayStore::recordAttempt(std::string_view dayKey) {
    requireDayKey(dayKey);
    const int64_t t = now();
    return database_->write([&](Connection& db) {
        db.execute(recordAttemptSQL, {dayKey, t, t});
        return db.value<int64_t>(attemptsSQL, {dayKey}).value_or(0);
    });
}

void DayStore::setActiveMinutes(int64_t minutes, std::string_view dayKey) {
    requireDayKey(dayKey);
    const int64_t t = now();
    database_->write([&](Connection& db) { db.execute(setActiveMinutesSQL, {dayKey, minutes, t, t}); });
}

}  // namespace morrowlake
