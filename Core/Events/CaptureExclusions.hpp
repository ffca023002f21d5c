#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// Time windows in which late-read agent activity is dropped: one list for every
// tool and one per tool, kept in the collector state as JSON.
struct CaptureExclusions {
    // [start, end); open (no end) while the exclusion lasts.
    struct Window {
        int64_t start = 0;
        std::optional<int64_t> end;

        bool isOpen() const { return !end.has_value(); }
        bool contains(int64_t ts) const;

        friend bool operator==(const Window&, const Window&) = default;
    };

    static constexpr int64_t keepSeconds = 2'592'000;  // 30 days
    static constexpr size_t maxWindows = 64;
    static constexpr const char* allToolsKey = "capture.excluded.all";

    // "capture.excluded." followed by the tool name ("claude", "codex").
    static std::string key(std::string_view tool);

    std::vector<Window> windows;

    bool contains(int64_t ts) const;
    // The instant floored to a whole second.
    bool contains(Instant instant) const;

    // Gives the latest open window starting at or before `at` the planned end `until`
    // (nothing when none is given); without one, appends [at, until).
    void open(int64_t at, std::optional<int64_t> until = std::nullopt);
    // Drops windows starting at or after `at` and ends every other one that covers it there.
    void close(int64_t at);
    // Drops closed windows that ended before now − 30 days, then keeps the 64 latest-starting.
    void prune(int64_t now);
    // This value's windows followed by the other's.
    CaptureExclusions merged(const CaptureExclusions& other) const;

    friend bool operator==(const CaptureExclusions&, const CaptureExclusions&) = default;
};

void to_json(nlohmann::json& json, const CaptureExclusions::Window& window);
void from_json(const nlohmann::json& json, CaptureExclusions::Window& window);
void to_json(nlohmann::json& json, const CaptureExclusions& exclusions);
void from_json(const nlohmann::json& json, CaptureExclusions& exclusions);

}  // namespace morrowlake
