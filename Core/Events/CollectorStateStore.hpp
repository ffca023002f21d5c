#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Database/Database.hpp"
#include "Core/Events/PayloadEncodingError.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

struct CaptureExclusions;

// Typed access to the key/value table `collector_state`. Holds nothing but the
// database, so several stores over one database behave as one. Every operation
// throws the database's error.
class CollectorStateStore {
public:
    // Repeated verbatim by owners that write checkpoints inside their own transactions.
    static constexpr const char* upsertSQL =
        "INSERT INTO collector_state (key, value) VALUES (?, ?)\n"
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    static constexpr const char* selectSQL = "SELECT value FROM collector_state WHERE key = ?";

    explicit CollectorStateStore(std::shared_ptr<Database> database);

    std::optional<std::string> string(std::string_view key);
    // No value deletes the row.
    void set(const std::optional<std::string>& value, std::string_view key);
    std::optional<int64_t> integer(std::string_view key);
    void setInt(int64_t value, std::string_view key);
    std::optional<Instant> date(std::string_view key);
    // Whole seconds since 1970, toward zero.
    void setDate(Instant value, std::string_view key);

    // None when absent or when the text does not decode as `T`.
    template <class T>
    std::optional<T> json(std::string_view key) {
        std::optional<std::string> text = string(key);
        if (!text) return std::nullopt;
        try {
            return nlohmann::json::parse(*text).get<T>();
        } catch (...) {
            return std::nullopt;
        }
    }
    // Compact, sorted keys, "/" unescaped. Throws PayloadEncodingError and writes nothing.
    template <class T>
    void setJSON(const T& value, std::string_view key) {
        std::string text;
        try {
            text = Trim::compactJSON(nlohmann::json(value));
        } catch (const std::exception& error) {
            throw PayloadEncodingError(error.what());
        }
        set(text, key);
    }

    // Every key with a non-NULL value, in key order.
    std::map<std::string, std::string> all();
    // Deletes every key that begins with `prefix`, compared exactly (no wildcards, case kept).
    void remove(std::string_view prefix);

    // Capture exclusions (CollectorStateStoreExclusions.cpp): the all-tools windows followed
    // by the tool's; a missing or undecodable list is empty.
    CaptureExclusions captureExclusions(std::string_view tool);
    // Reads the list under `key`, applies `change`, prunes for `now` and writes it back, all
    // in one write transaction.
    void updateCaptureExclusions(std::string_view key, int64_t now,
                                 const std::function<void(CaptureExclusions&)>& change);

    // The integer read-back: an optional single sign, one or more ASCII digits, nothing
    // else, within signed 64 bits.
    static std::optional<int64_t> parseInteger(std::string_view text);
    // `prefix` for LIKE ... ESCAPE '\': "%", "_" and "\" escaped.
    static std::string likePattern(std::string_view prefix);

    const std::shared_ptr<Database>& database() const { return database_; }

private:
    std::shared_ptr<Database> database_;
};

}  // namespace morrowlake
