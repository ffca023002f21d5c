#include "Access/AccessLogStore.hpp"

#include <algorithm>
#include <exception>

#include "Access/AccessJSON.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabasePool.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

constexpr const char* insertSQL = "INSERT INTO access_log (ts, client, action, detail, rows) VALUES (?, ?, ?, ?, ?)";
constexpr const char* trimSQL = "DELETE FROM access_log\nWHERE id <= (SELECT MAX(id) FROM access_log) - ?";
constexpr const char* recentSQL = "SELECT * FROM access_log ORDER BY ts DESC, id DESC LIMIT ?";

}  // namespace

AccessLogEntry AccessLogEntry::fromRow(const Row& row) {
    AccessLogEntry entry;
    entry.id = row.optional<int64_t>("id").value_or(0);
    entry.ts = row.optional<int64_t>("ts").value_or(0);
    entry.client = row.optional<std::string>("client").value_or("");
    entry.action = row.optional<std::string>("action").value_or("");
    entry.detail = row.optional<std::string>("detail");
    entry.rows = row.optional<int64_t>("rows");
    return entry;
}

nlohmann::json AccessLogEntry::json() const {
    AccessJSON::Fields fields;
    fields.set("id", id);
    fields.set("ts", ts);
    fields.set("client", client);
    fields.set("action", action);
    fields.set("detail", detail);
    fields.set("rows", rows);
    return std::move(fields).json();
}

AccessLogEntry AccessLogEntry::fromJSON(const nlohmann::json& json) {
    AccessJSON::Reader reader(json);
    AccessLogEntry entry;
    entry.id = reader.integer("id");
    entry.ts = reader.integer("ts");
    entry.client = reader.text("client");
    entry.action = reader.text("action");
    entry.detail = reader.optionalText("detail");
    entry.rows = reader.optionalInteger("rows");
    return entry;
}

AccessLogStore::AccessLogStore(std::shared_ptr<DatabasePool> writer, std::shared_ptr<const Clock> clock)
    : writer_(std::move(writer)), clock_(std::move(clock)) {}

AccessLogStore::AccessLogStore(const Database& database, std::shared_ptr<const Clock> clock)
    : AccessLogStore(database.writer(), std::move(clock)) {}

AccessLogStore::AccessLogStore(const std::filesystem::path& openingAt, const std::optional<DatabaseKey>& key,
                               std::shared_ptr<const Clock> clock)
    : AccessLogStore(DatabasePool::single(openingAt, key, Connection::Access::readWriteExisting), std::move(clock)) {
    // A key that does not fit fails here, rather than every later write failing into the log.
    writer_->read([](Connection& db) { db.verifyReadable(); });
}

std::string AccessLogStore::cleanedDetail(std::string_view detail) {
    std::string cleaned;
    cleaned.reserve(detail.size());
    for (size_t i = 0; i < detail.size(); ++i) {
        const auto byte = static_cast<unsigned char>(detail[i]);
        if (byte < 0x20 || byte == 0x7F) {
            cleaned.push_back(' ');
        } else if (byte == 0xC2 && i + 1 < detail.size() && static_cast<unsigned char>(detail[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(detail[i + 1]) <= 0x9F) {
            cleaned.push_back(' ');  // a C1 control, U+0080 … U+009F
            ++i;
        } else {
            cleaned.push_back(detail[i]);
        }
    }
    return Trim::clamp(cleaned, maxDetailLength);
}

void AccessLogStore::record(const std::string& client, std::string_view action,
                            const std::optional<std::string>& detail, std::optional<int64_t> rows) const {
    const int64_t ts = unixSeconds(clock_->now());
    std::optional<std::string> cleaned;
    if (detail) cleaned = cleanedDetail(*detail);
    const std::string cutAction = Trim::clamp(action, maxActionLength);
    try {
        writer_->writeLog([&](Connection& db) {
            db.execute(insertSQL, {ts, client, cutAction, cleaned, rows});
            db.execute(trimSQL, {maxRows});
        });
    } catch (...) {
        Log::access().failure("Could not write the access log: %{private}s", std::current_exception());
    }
}

std::vector<AccessLogEntry> AccessLogStore::recent(DatabasePool& writer, int64_t limit) {
    return writer.read([&](Connection& db) {
        std::vector<AccessLogEntry> entries;
        if (!db.tableExists("access_log")) return entries;
        for (const Row& row : db.rows(recentSQL, {std::max<int64_t>(limit, 1)})) {
            entries.push_back(AccessLogEntry::fromRow(row));
        }
        return entries;
    });
}

std::vector<AccessLogEntry> AccessLogStore::recent(int64_t limit) const { return recent(*writer_, limit); }

std::vector<AccessLogEntry> AccessLogStore::recent(Database& database, int64_t limit) {
    return recent(*database.writer(), limit);
}

int64_t AccessLogStore::clear() const {
    return writer_->writeLog([](Connection& db) {
        db.execute("DELETE FROM access_log");
        return db.changes();
    });
}

int64_t AccessLogStore::count() const {
    return writer_->read(
        [](Connection& db) { return db.value<int64_t>("SELECT COUNT(*) FROM access_log").value_or(0); });
}

}  // namespace morrowlake
