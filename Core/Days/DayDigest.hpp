#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morrowlake {

// The state of a day's digest; stored as its text.
struct DayStatus {
    enum Value : uint8_t { pending, done, failed };

    constexpr DayStatus(Value value) : value(value) {}

    // Exact, case-sensitive match of one of the three words.
    static std::optional<DayStatus> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    static const std::array<DayStatus, 3>& allCases();

    friend constexpr bool operator==(DayStatus, DayStatus) = default;

    Value value;
};

// The state of a thread and of a digest entry; stored as its text.
struct ThreadStatus {
    enum Value : uint8_t { active, paused, done };

    constexpr ThreadStatus(Value value) : value(value) {}

    static std::optional<ThreadStatus> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;
    static const std::array<ThreadStatus, 3>& allCases();

    friend constexpr bool operator==(ThreadStatus, ThreadStatus) = default;

    Value value;
};

// One thread of work inside a day digest. JSON keys are snake case.
struct ThreadEntry {
    std::optional<std::string> threadID;  // "thread_id", written only when present
    std::string name;                     // "name"
    std::string summary;                  // "summary"
    int64_t intensity = 0;                // "intensity", carried through unclamped
    std::vector<std::string> evidence;    // "evidence", quotes of any length
    ThreadStatus status = ThreadStatus::active;  // "status"

    friend bool operator==(const ThreadEntry&, const ThreadEntry&) = default;
};

// The digest of one day, stored in days.digest_json. Decoding is strict: every required
// key present with its JSON type, no defaults; failures throw DayRecordError.
struct DayDigest {
    std::vector<ThreadEntry> threads;  // "threads"
    std::string dayNote;               // "day_note"

    static DayDigest empty() { return DayDigest(); }
    static DayDigest fromJSON(std::string_view text);
    // Compact, keys sorted, "/" unescaped.
    std::string jsonString() const;

    friend bool operator==(const DayDigest&, const DayDigest&) = default;
};

// One row of `threads`. JSON keys are the field names.
struct ThreadRecord {
    std::string id;
    std::string name;
    std::optional<std::string> summary;
    std::optional<std::string> firstActive;  // day key
    std::optional<std::string> lastActive;   // day key
    ThreadStatus status = ThreadStatus::active;
    std::optional<int64_t> createdAt;        // Unix seconds

    friend bool operator==(const ThreadRecord&, const ThreadRecord&) = default;
};

// One row of `thread_days`: one thread on one day. All five keys required.
struct ThreadDay {
    std::string threadID;
    std::string date;  // day key
    int64_t intensity = 0;
    std::string summary;
    std::vector<std::string> evidence;

    friend bool operator==(const ThreadDay&, const ThreadDay&) = default;
};

// A short description of a recently active thread.
struct ThreadContext {
    std::string id;
    std::string name;
    std::string summary;

    friend bool operator==(const ThreadContext&, const ThreadContext&) = default;
};

void to_json(nlohmann::json& json, const DayStatus& status);
void from_json(const nlohmann::json& json, DayStatus& status);
void to_json(nlohmann::json& json, const ThreadStatus& status);
void from_json(const nlohmann::json& json, ThreadStatus& status);
void to_json(nlohmann::json& json, const ThreadEntry& entry);
void from_json(const nlohmann::json& json, ThreadEntry& entry);
void to_json(nlohmann::json& json, const DayDigest& digest);
void from_json(const nlohmann::json& json, DayDigest& digest);
void to_json(nlohmann::json& json, const ThreadRecord& record);
void from_json(const nlohmann::json& json, ThreadRecord& record);
void to_json(nlohmann::json& json, const ThreadDay& day);
void from_json(const nlohmann::json& json, ThreadDay& day);
void to_json(nlohmann::json& json, const ThreadContext& context);
void from_json(const nlohmann::json& json, ThreadContext& context);

}  // namespace morrowlake
