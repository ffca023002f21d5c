#include "Core/Days/ThreadRegistry.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Days/DayJSON.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/SecureRandom.hpp"

namespace morrowlake {

namespace {

const Logger& logger() {
    static const Logger instance("registry");
    return instance;
}

void requireDayKey(std::string_view dayKey) {
    if (!DayStore::isDayKey(dayKey)) throw DayRecordError::invalidDayKey(dayKey);
}

std::optional<ThreadRecord> threadWhere(Connection& db, const char* sql, std::string_view value) {
    std::optional<Row> row = db.row(sql, {value});
    if (!row) return std::nullopt;
    return ThreadRegistry::threadRecord(*row);
}

std::vector<ThreadDay> threadDaysWhere(Connection& db, const char* sql, const DatabaseArguments& arguments) {
    std::vector<ThreadDay> result;
    db.forEach(sql, arguments, [&](const Row& row) { result.push_back(ThreadRegistry::threadDay(row)); });
    return result;
}

}  // namespace

ThreadRegistry::ThreadRegistry(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock,
                               RandomBytes randomBytes)
    : database_(std::move(database)), clock_(std::move(clock)), randomBytes_(std::move(randomBytes)) {
    if (!randomBytes_) randomBytes_ = [](std::span<uint8_t> bytes) { SecureRandom::fill(bytes); };
}

int64_t ThreadRegistry::now() const { return unixSeconds(clock_->now()); }

// MARK: rows

ThreadRecord ThreadRegistry::threadRecord(const Row& row) {
    ThreadRecord record;
    record.id = row.get<std::string>("id");
    record.name = row.get<std::string>("name");
    record.summary = row.optional<std::string>("summary");
    record.firstActive = row.optional<std::string>("first_active");
    record.lastActive = row.optional<std::string>("last_active");
    std::optional<std::string> status = row.optional<std::string>("status");
    record.status = ThreadStatus::fromRawValue(status.value_or("")).value_or(ThreadStatus::active);
    record.createdAt = row.optional<int64_t>("created_at");
    return record;
}

ThreadDay ThreadRegistry::threadDay(const Row& row) {
    ThreadDay day;
    day.threadID = row.get<std::string>("thread_id");
    day.date = row.get<std::string>("date");
    day.intensity = row.optional<int64_t>("intensity").value_or(0);
    day.summary = row.optional<std::string>("summary").value_or("");
    const std::string text = row.optional<std::string>("evidence_json").value_or("[]");
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_array()) {
        for (const nlohmann::json& element : parsed) {
            if (element.is_string()) day.evidence.push_back(element.get<std::string>());
        }
    }
    return day;
}

std::string ThreadRegistry::evidenceJSON(const std::vector<std::string>& evidence) {
    try {
        nlohmann::json quotes = nlohmann::json::array();
        for (const std::string& quote : evidence) quotes.push_back(Trim::evidence(quote));
        return DayJSON::dump(quotes);
    } catch (...) {
        logger().failure("Could not encode a thread day's evidence", std::current_exception());
        return "[]";
    }
}

// MARK: ids

std::string ThreadRegistry::randomID() const {
    std::array<uint8_t, idLength> bytes{};
    randomBytes_(bytes);
    std::string id(idLength, 'a');
    // 256 is a multiple of 32, so the low five bits pick every character equally often.
    for (size_t i = 0; i < idLength; ++i) id[i] = idAlphabet[bytes[i] & 31];
    return id;
}

std::string ThreadRegistry::newID(Connection& db) const {
    for (int attempt = 0; attempt < idAttempts; ++attempt) {
        std::string id = randomID();
        if (db.value<int64_t>(idExistsSQL, {id}).value_or(0) == 0) return id;
    }
    const int64_t seconds = unixSeconds(SystemClock().now());
    return randomID() + std::to_string(seconds % 97);
}

// MARK: writers

ThreadRegistry::MergeResult ThreadRegistry::merge(const DayDigest& digest, std::string_view dayKey) {
    requireDayKey(dayKey);
    const std::string key(dayKey);
    const int64_t t = now();
    return database_->write([&](Connection& db) {
        MergeResult result;
        result.digest = digest;
        db.execute(deleteDaySQL, {key});
        for (ThreadEntry& entry : result.digest.threads) {
            std::optional<ThreadRecord> found;
            if (entry.threadID && !entry.threadID->empty()) found = threadWhere(db, threadSQL, *entry.threadID);
            if (!found) found = threadWhere(db, threadByNameSQL, entry.name);
            if (!found) {
                if (std::optional<std::string> aliased = db.value<std::string>(aliasByNameSQL, {entry.name})) {
                    found = threadWhere(db, threadSQL, *aliased);
                }
            }

            std::string id;
            if (found) {
                id = found->id;
                result.linkedIDs.push_back(id);
                if (found->name != entry.name) {
                    db.execute(insertAliasSQL, {id, found->name, key});
                    result.renames.push_back(Rename{id, found->name, entry.name});
                }
                const std::string first = found->firstActive ? std::min(*found->firstActive, key) : key;
                const std::string last = found->lastActive ? std::max(*found->lastActive, key) : key;
                db.execute(updateThreadSQL, {entry.name, entry.summary, first, last, entry.status.rawValue(), id});
            } else {
                id = newID(db);
                result.createdIDs.push_back(id);
                db.execute(insertThreadSQL, {id, entry.name, entry.summary, key, key, entry.status.rawValue(), t});
            }

            db.execute(upsertThreadDaySQL, {id, key, entry.intensity, entry.summary, evidenceJSON(entry.evidence)});
            entry.threadID = id;
        }
        db.execute(DayStore::storeDigestSQL, {key, result.digest.dayNote, result.digest.jsonString(), t, t});
        return result;
    });
}

std::optional<std::string> ThreadRegistry::movedDayKey(Instant asOf, int days) {
    const Calendar calendar = Calendar::current();
    const long long amount = -static_cast<long long>(days);
    if (amount > INT_MAX) return std::nullopt;
    return LocalDay::dayKey(static_cast<int>(amount), LocalDay::dayKey(asOf, calendar), calendar);
}

std::vector<std::string> ThreadRegistry::markPaused(Instant asOf, int quietDays) {
    const std::optional<std::string> cutoff = movedDayKey(asOf, quietDays);
    if (!cutoff) return {};
    return database_->write([&](Connection& db) {
        std::vector<std::string> ids;
        db.forEach(quietThreadsSQL, {*cutoff}, [&](const Row& row) { ids.push_back(row.get<std::string>(0)); });
        if (!ids.empty()) db.execute(pauseQuietThreadsSQL, {*cutoff});
        return ids;
    });
}

void ThreadRegistry::seed(const std::vector<ThreadContext>& contexts, std::string_view lastActive) {
    if (contexts.empty()) return;
    requireDayKey(lastActive);
    const int64_t t = now();
    database_->write([&](Connection& db) {
        for (const ThreadContext& context : contexts) {
            db.execute(seedThreadSQL, {context.id, context.name, context.summary, lastActive, lastActive, t});
        }
    });
}

std::vector<ThreadContext> ThreadRegistry::activeContext(Instant asOf, int days) {
    const std::optional<std::string> since = movedDayKey(asOf, days);
    if (!since) return {};
    return database_->read([&](Connection& db) {
        std::vector<ThreadContext> result;
        db.forEach(activeContextSQL, {*since}, [&](const Row& row) {
            result.push_back(ThreadContext{row.get<std::string>("id"), row.get<std::string>("name"),
                                           row.get<std::string>("summary")});
        });
        return result;
    });
}

// MARK: readers

std::optional<ThreadRecord> ThreadRegistry::thread(std::string_view id) {
    return database_->read([&](Connection& db) { return threadWhere(db, threadSQL, id); });
}

std::vector<ThreadRecord> ThreadRegistry::allThreads() {
    return database_->read([&](Connection& db) {
        std::vector<ThreadRecord> result;
        db.forEach(allThreadsSQL, {}, [&](const Row& row) { result.push_back(threadRecord(row)); });
        return result;
    });
}

std::vector<std::pair<std::string, std::string>> ThreadRegistry::allAliases() {
    return database_->read([&](Connection& db) {
        std::vector<std::pair<std::string, std::string>> result;
        db.forEach(allAliasesSQL, {},
                   [&](const Row& row) { result.emplace_back(row.get<std::string>(0), row.get<std::string>(1)); });
        return result;
    });
}

std::vector<std::string> ThreadRegistry::aliases(std::string_view threadID) {
    return database_->read([&](Connection& db) {
        std::vector<std::string> result;
        db.forEach(aliasesSQL, {threadID}, [&](const Row& row) { result.push_back(row.get<std::string>(0)); });
        return result;
    });
}

std::map<std::string, int64_t> ThreadRegistry::threadDayCounts() {
    return database_->read([&](Connection& db) {
        std::map<std::string, int64_t> result;
        db.forEach(threadDayCountsSQL, {}, [&](const Row& row) {
            result.insert_or_assign(row.get<std::string>("thread_id"), row.get<int64_t>("days"));
        });
        return result;
    });
}

std::vector<ThreadDay> ThreadRegistry::threadDays(std::string_view dayKey) {
    return database_->read([&](Connection& db) { return threadDaysWhere(db, threadDaysForDaySQL, {dayKey}); });
}

std::vector<ThreadDay> ThreadRegistry::threadDays(std::string_view fromDayKey, std::string_view toDayKey) {
    return database_->read(
        [&](Connection& db) { return threadDaysWhere(db, threadDaysInRangeSQL, {fromDayKey, toDayKey}); });
}

int64_t ThreadRegistry::threadDayCount() {
    return database_->read([&](Connection& db) { return db.value<int64_t>(threadDayCountSQL).value_or(0); });
}

std::vector<ThreadDay> ThreadRegistry::threadDaysOf(std::string_view threadID) {
    return database_->read([&](Connection& db) { return threadDaysWhere(db, threadDaysOfThreadSQL, {threadID}); });
}

}  // namespace morrowlake
