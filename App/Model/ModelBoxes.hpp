#pragma once

#include <QObject>

#include <chrono>
#include <optional>
#include <string>

#include "App/Access/AccessBox.hpp"
#include "App/Maintenance/MaintenanceBox.hpp"

namespace morrowlake {

// The main-thread holders the views observe. Their wiring arrives with the services; here they
// hold their fields at the initial values.
class UpdaterBox : public QObject {
    Q_OBJECT
public:
    bool hasController = false;
    bool isStopped = false;
    std::optional<std::chrono::system_clock::time_point> lastCheck;
    bool canCheck = false;
    bool isPostponing = false;
    std::optional<std::string> reminderVersion;  // the update reminder: empty until a version is offered
signals:
    void changed();
};

}  // namespace morrowlake
