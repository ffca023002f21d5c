#include "Core/Events/CollectorStateStore.hpp"

#include <charconv>

namespace morrowlake {

CollectorStateStore::CollectorStateStore(std::shared_ptr<Database> database) : database_(std::move(database)) {}

std::optional<std::string> CollectorStateStore::string(std::string_view key) {
    return database_->read([&](Connection& db) { return db.value<std::string>(selectSQL, {key}); });
}

void CollectorStateStore::set(const std::optional<std::string>& value, std::string_view key) {
    database_->write([&](Connection& db) {
        if (value) {
            db.execute(upsertSQL, {key, *value});
        } else {
            db.execute("DELETE FROM collector_state WHERE key = ?", {key});
        }
    });
}

std::optional<int64_t> CollectorStateStore::integer(std::string_view key) {
    std::optional<std::string> text = string(key);
    if (!text) return std::nullopt;
    return parseInteger(*text);
}

void CollectorStateStore::setInt(int64_t value, std::string_view key) { set(std::to_string(value), key); }

std::optional<Instant> CollectorStateStore::date(std::string_view key) {
    std::optional<int64_t> seconds = integer(key);
    if (!seconds) return std::nullopt;
    return Instant(std::chrono::seconds(*seconds));
}

void CollectorStateStore::setDate(Instant value, std::string_view key) { setInt(unixSeconds(value), key); }

std::map<std::string, std::string> CollectorStateStore::all() {
    return database_->read([](Connection& db) {
        std::map<std::string, std::string> values;
        db.forEach("SELECT key, value FROM collector_state ORDER BY key", {}, [&](const Row& row) {
            std::optional<std::string> value = row.optional<std::string>(1);
            if (value) values.emplace(row.get<std::string>(0), std::move(*value));
        });
        return values;
    });
}

void CollectorStateStore::remove(std::string_view prefix) {
    // LIKE alone would treat "_" and "%" as wildcards and ignore ASCII case.
    database_->write([&](Connection& db) {
        db.execute("DELETE FROM collector_state WHERE key LIKE ? ESCAPE '\\' AND instr(key, ?) = 1",
                   {likePattern(prefix) + "%", prefix});
    });
}

std::optional<int64_t> CollectorStateStore::parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::string digits = negative ? "-" + std::string(text) : std::string(text);
    int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string CollectorStateStore::likePattern(std::string_view prefix) {
    std::string pattern;
    pattern.reserve(prefix.size());
    for (char c : prefix) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace morrowlake
