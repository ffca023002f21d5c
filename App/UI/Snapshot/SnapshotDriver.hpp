#pragma once

#include <QObject>

#include <optional>

#include "App/Features/Navigation/MainWindowSection.hpp"
#include "App/Features/Settings/SettingsPane.hpp"
#include "App/Shell/Observed.hpp"

namespace morrowlake {

// The developer snapshot mode's wishes to the windows it draws; outside that mode nothing is
// ever set. Main thread only.
class SnapshotDriver : public QObject {
    Q_OBJECT
public:
    enum class Field { forcedSettingsPane, forcedSection };

    static SnapshotDriver& shared();

    // The settings pane the snapshot wants shown.
    Observed<std::optional<SettingsPane>> forcedSettingsPane{[this] { emit changed(Field::forcedSettingsPane); }};
    // The main-window section the snapshot wants shown; the window follows every section it becomes.
    Observed<std::optional<MainWindowSection>> forcedSection{[this] { emit changed(Field::forcedSection); }};

signals:
    void changed(morrowlake::SnapshotDriver::Field field);

private:
    SnapshotDriver() = default;
};

}  // namespace morrowlake
