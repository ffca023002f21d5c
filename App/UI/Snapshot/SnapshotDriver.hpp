#pragma once

#include <QObject>

#include <optional>
#include <string>

#include "App/Features/Navigation/MainWindowSection.hpp"
#include "App/Features/Settings/SettingsPane.hpp"
#include "App/Shell/Observed.hpp"
#include "Core/Calendar/HistoryRange.hpp"

namespace morrowlake {

// The developer snapshot mode's wishes to the windows it draws; outside that mode nothing is
// ever set. Main thread only.
class SnapshotDriver : public QObject {
    Q_OBJECT
public:
    enum class Field { forcedSettingsPane, forcedSection, activityAnchor, forcedRange, forcedDayKey };

    static SnapshotDriver& shared();

    // The settings pane the snapshot wants shown.
    Observed<std::optional<SettingsPane>> forcedSettingsPane{[this] { emit changed(Field::forcedSettingsPane); }};
    // The main-window section the snapshot wants shown; the window follows every section it becomes.
    Observed<std::optional<MainWindowSection>> forcedSection{[this] { emit changed(Field::forcedSection); }};
    // The activity page row the snapshot wants scrolled to the top.
    Observed<std::optional<std::string>> activityAnchor{[this] { emit changed(Field::activityAnchor); }};
    // The period the snapshot wants the activity page to show.
    Observed<std::optional<HistoryRange>> forcedRange{[this] { emit changed(Field::forcedRange); }};
    // The one day the snapshot wants shown, routed as a popover's day is.
    Observed<std::optional<std::string>> forcedDayKey{[this] { emit changed(Field::forcedDayKey); }};

signals:
    void changed(morrowlake::SnapshotDriver::Field field);

private:
    SnapshotDriver() = default;
};

}  // namespace morrowlake
