#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Maintenance/MaintenanceScheduler.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

// What the Retention pane says about the stored window, the last pass, the vacuum and the
// database, from the settings and the maintenance status as they are now.
struct RetentionRules {
    RetentionRules() = delete;

    static constexpr int64_t standardDays = 14;
    static constexpr int64_t overBudgetDays = 7;
    static constexpr int64_t standardBudgetMegabytes = 250;
    static constexpr const char* notYet = "not yet";
    static constexpr const char* nothingToPurge = "Nothing to purge.";
    static constexpr const char* waitingForCleanup = "Waiting for the automatic cleanup to finish…";
    static constexpr const char* automaticCleanupFootnote =
        "Automatic cleanup runs while your computer is inactive, at any time of day. It rebuilds each day's record first — "
        "its places and its statistics — and only then purges the raw rows behind it.";

    // The `rawRetentionDays` override, else 14; the smaller of it and 7; the budget or 250.
    static int64_t storedWindow(const Settings& settings);
    static int64_t overBudgetWindow(const Settings& settings);
    static int64_t budgetMegabytes(const Settings& settings);
    static std::string budgetText(const Settings& settings);

    // The report's time (date abbreviated, time short), else the last daily pass's day, else
    // "not yet".
    static std::string lastRunText(const MaintenanceStatus& status, const Calendar& calendar = Calendar::current());
    // "—" without a report, "none", up to three sorted keys, or "N: a, b, c +N−3".
    static std::string purgedText(const MaintenanceStatus& status);
    // The report's time when it ran a full vacuum, else the stored vacuum time, else "not yet".
    static std::string vacuumText(const MaintenanceStatus& status, const std::optional<Instant>& lastVacuum,
                                  const Calendar& calendar = Calendar::current());
    // The pass's measured size when above 0; else "—" without a database; else `measure()`
    // ("empty" below 1 byte). Sizes in the file style.
    static std::string sizeText(const MaintenanceStatus& status, bool hasDatabase,
                                const std::function<int64_t()>& measure, const Locale& locale = Locale::current());
    static std::string triggerText(MaintenanceReport::Trigger trigger);

    // The line under the budget: a warning while the last pass found the database over budget,
    // a footnote when going over would shorten the window, else nothing.
    struct Notice {
        enum class Kind { none, footnote, warning };
        Kind kind = Kind::none;
        std::string text;
        bool operator==(const Notice&) const = default;
    };
    static Notice overBudgetNotice(const Settings& settings, const MaintenanceStatus& status);

    // An abbreviated date, with a short time when `withTime`, in the user's locale.
    static std::string date(Instant instant, bool withTime, const Calendar& calendar = Calendar::current());
};

}  // namespace morrowlake
