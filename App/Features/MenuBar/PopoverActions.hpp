#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Collectors/Framework/CaptureSummary.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

// The popover's choices a test reads without a widget: which rows its action column holds,
// which capture control it offers, and its two texts that carry a date or a time.
struct PopoverActions {
    PopoverActions() = delete;

    enum class Row { update, setupReminder, openMainWindow, captureControl, clearHistory, settings, quit };
    enum class CaptureControl { turnOn, resume, pauseMenu, reviewSettings };

    // The column's rows, top to bottom: the ready-only ones only while `ready`.
    static std::vector<Row> rows(bool ready, bool onboardingCompleted, bool hasUpdate);
    // First match wins: the switch, then a pause the wiring reports, then the summary (read only
    // when capture is on and not paused through the wiring).
    static CaptureControl captureControl(bool captureEnabled, bool wiringPaused, CaptureSummary summary);

    // "Resume · paused until " and the end's short local time; "Resume capture" without an end.
    static std::string resumeTitle(const std::optional<Instant>& pausedUntil, const Locale& locale,
                                   const Calendar& calendar);
    // Today as the header shows it: abbreviated weekday, day number and abbreviated month in the
    // locale's order ("Wed, May 1").
    static std::string headerTitle(Instant now, const Locale& locale, const Calendar& calendar);
    // The update row's accessibility label: the reminder's own, else the row's title.
    static std::optional<std::string> updateAccessibilityLabel(const std::optional<std::string>& title,
                                                               const std::optional<std::string>& label);
};

}  // namespace morrowlake
