#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <string_view>

#include "App/Features/MainWindow/MainWindowSection.hpp"
#include "App/Features/Settings/SettingsPane.hpp"
#include "App/Shell/Observed.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The main window's one routing state: the period the Activity section shows, the open settings
// pane (and a one-shot section of it to scroll to), the section in front and a one-shot request
// to reveal one row of one day. Every route
// into the window (a popover click, the Settings command, the sidebar) goes through here. Each
// field notifies only on a real change, so an equal write starts no reload. Main thread only.
class Navigator : public QObject {
    Q_OBJECT
public:
    using Section = MainWindowSection;
    enum class Field { period, settingsPane, settingsAnchor, hasExplicitRoute, section, highlightedRowID, highlightedDayKey };

    explicit Navigator(MainWindowSection initialSection);

    Observed<HistoryRange> period{[this] { Q_EMIT changed(Field::period); }};
    Observed<SettingsPane> settingsPane{[this] { Q_EMIT changed(Field::settingsPane); }, SettingsPane::general};
    // The section of the open pane to scroll to; the pane that holds it clears it once there.
    Observed<std::optional<std::string>> settingsAnchor{[this] { Q_EMIT changed(Field::settingsAnchor); }};
    // Clears `settingsAnchor` once the pane is there (out of line: inlined into a pane's posted
    // step, g++ 12 at -O2 warns of an uninitialised string in the empty optional).
    void spendSettingsAnchor();
    // Set by every route and never cleared: once true, the window's start no longer restores the
    // remembered section over it.
    Observed<bool> hasExplicitRoute{[this] { Q_EMIT changed(Field::hasExplicitRoute); }, false};
    Observed<MainWindowSection> section;
    // The row the activity page is to reveal; it clears this once it has selected the row.
    Observed<std::optional<std::string>> highlightedRowID{[this] { Q_EMIT changed(Field::highlightedRowID); }};
    // The day that row belongs to; set together with it, kept until the next route.
    Observed<std::optional<std::string>> highlightedDayKey{[this] { Q_EMIT changed(Field::highlightedDayKey); }};

    // Routes to a period: clears the highlight, shows the period in the Activity section.
    void show(const HistoryRange& range);
    // Routes to one day, highlighting the row when one is given (else clearing the highlight).
    // The day is mapped with `now` as the caller saw it, not when the period is later loaded.
    void showDay(const std::string& dayKey, const std::optional<std::string>& highlighting, Instant now,
                 const Calendar& calendar = Calendar::current());

    // The period that shows exactly the one day: `today` or `yesterday` for those days, else a
    // custom range from and to the key (a future day or a text that is no day key included).
    static HistoryRange range(std::string_view forDay, Instant now, const Calendar& calendar = Calendar::current());

Q_SIGNALS:
    void changed(morrowlake::Navigator::Field field);
};

}  // namespace morrowlake
