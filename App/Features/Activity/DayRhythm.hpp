#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

// One day's statistics section: its active time by hour, the shape of the day (sessions, the
// longest stretch, window records) and the prompts each coding agent received. Every number
// from the day's statistics record; no actions.
struct DayRhythm {
    static constexpr std::string_view hoursTitle = "Active time by hour";
    static constexpr std::string_view rhythmTitle = "Day rhythm";
    static constexpr std::string_view promptsTitle = "Agent prompts";

    struct Row {
        std::string name;
        std::string value;
        std::string helpText;

        bool operator==(const Row&) const = default;
    };

    DayStats stats;
    std::string dayKey;

    // "Claude Code", "Codex", else the key itself.
    static std::string agentName(std::string_view key);

    // The day in words; a key that names no day reads as itself.
    std::string dayText(const Calendar& calendar = Calendar::current()) const;
    // Sessions, the longest stretch and, from one record on, the window records.
    std::vector<Row> rhythm(const Calendar& calendar = Calendar::current(),
                            const Locale& locale = Locale::current()) const;
    // One row per agent key, in ascending key order; none without prompt counts.
    std::optional<std::vector<Row>> prompts(const Calendar& calendar = Calendar::current(),
                                            const Locale& locale = Locale::current()) const;
};

}  // namespace morrowlake
