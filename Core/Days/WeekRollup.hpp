#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morrowlake {

// One thread of work in a week: how many of the week's days it was worked on.
struct WeekThread {
    // The JSON keys, in field order.
    struct CodingKeys {
        enum Value : uint8_t { threadID, name, days, summary };

        constexpr CodingKeys(Value value) : value(value) {}

        // Exact, case-sensitive match of a key's text.
        static std::optional<CodingKeys> fromStringValue(std::string_view text);
        static const std::array<CodingKeys, 4>& allCases();
        // "thread_id", "name", "days", "summary".
        std::string_view stringValue() const;

        friend constexpr bool operator==(CodingKeys, CodingKeys) = default;

        Value value;
    };

    std::string threadID;  // "thread_id", as the thread registry keeps it
    std::string name;      // "name"
    int64_t days = 0;      // "days", carried through unchecked
    std::string summary;   // "summary"

    WeekThread() = default;
    WeekThread(std::string threadID, std::string name, int64_t days, std::string summary)
        : threadID(std::move(threadID)), name(std::move(name)), days(days), summary(std::move(summary)) {}

    friend bool operator==(const WeekThread&, const WeekThread&) = default;
};

// The roll-up of one ISO week, stored in weeks.rollup_json. Decoding is strict: every key
// present with its JSON type, no defaults; failures throw DayRecordError.
struct WeekRollup {
    std::string headline;             // "headline"
    std::vector<WeekThread> threads;  // "threads"
    std::string note;                 // "note"

    WeekRollup() = default;
    WeekRollup(std::string headline, std::vector<WeekThread> threads, std::string note)
        : headline(std::move(headline)), threads(std::move(threads)), note(std::move(note)) {}

    static const WeekRollup empty;

    static WeekRollup fromJSON(std::string_view text);
    // Compact, keys sorted, "/" unescaped.
    std::string jsonString() const;

    friend bool operator==(const WeekRollup&, const WeekRollup&) = default;
};

inline const WeekRollup WeekRollup::empty{};

void to_json(nlohmann::json& json, const WeekThread& thread);
void from_json(const nlohmann::json& json, WeekThread& thread);
void to_json(nlohmann::json& json, const WeekRollup& rollup);
void from_json(const nlohmann::json& json, WeekRollup& rollup);

}  // namespace morrowlake
