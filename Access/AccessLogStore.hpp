#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Database;
class DatabasePool;
class Row;

// One row of `access_log`: who read what, when, and how many records the answer held.
struct AccessLogEntry {
    int64_t id = 0;
    int64_t ts = 0;  // Unix seconds
    std::string client;
    std::string action;
    std::optional<std::string> detail;
    std::optional<int64_t> rows;

    Instant date() const { return instantFromUnixSeconds(static_cast<double>(ts)); }

    // A NULL column reads as 0, empty text or absent.
    static AccessLogEntry fromRow(const Row& row);
    // "id", "ts", "client", "action", and "detail" and "rows" when present.
    nlohmann::json json() const;
    // The first four keys are required; throws AccessJSON::DecodingError.
    static AccessLogEntry fromJSON(const nlohmann::json& json);

    friend bool operator==(const AccessLogEntry&, const AccessLogEntry&) = default;
};

// The bounded record of every read served to an outside tool: one row per read, the newest
// `maxRows` kept. Writing never fails towards the caller. A plain store over a writer: every
// call blocks, and the pool's single writer orders the writes, also those of several stores.
class AccessLogStore {
public:
    static constexpr int64_t maxRows = 500;
    static constexpr int64_t maxDetailLength = 300;
    static constexpr int64_t maxActionLength = 80;

    AccessLogStore(std::shared_ptr<DatabasePool> writer, std::shared_ptr<const Clock> clock);
    // Over the process's open database: its shared pool, so log writes queue with every other.
    AccessLogStore(const Database& database, std::shared_ptr<const Clock> clock);
    // A connection of its own on an existing database file, for a process that holds no pool
    // (the command-line tool): the key, busy time-out 5 s and secure delete, then one read to
    // prove the key fits. Never creates the file; no migration. Throws DatabaseError.
    AccessLogStore(const std::filesystem::path& openingAt, const std::optional<DatabaseKey>& key,
                   std::shared_ptr<const Clock> clock);

    // Inserts one row stamped now and trims the table to the newest maxRows, in one write. The
    // detail has every control character made a space and is cut to 300 characters; the action
    // is cut to 80. A failure is logged ("access") and otherwise ignored.
    void record(const std::string& client, std::string_view action, const std::optional<std::string>& detail,
                std::optional<int64_t> rows) const;
    // The newest entries (by ts, then id), at most max(limit, 1); empty without the table.
    std::vector<AccessLogEntry> recent(int64_t limit) const;
    static std::vector<AccessLogEntry> recent(Database& database, int64_t limit);
    // Deletes every row; the number deleted. Ids keep growing afterwards.
    int64_t clear() const;
    // Fails when the table is missing.
    int64_t count() const;

    // The detail as stored: controls (C0, DEL, C1) made spaces, then cut to 300 characters.
    static std::string cleanedDetail(std::string_view detail);

    const std::shared_ptr<DatabasePool>& writer() const { return writer_; }

private:
    static std::vector<AccessLogEntry> recent(DatabasePool& writer, int64_t limit);

    std::shared_ptr<DatabasePool> writer_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace morrowlake
