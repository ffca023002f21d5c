#pragma once

#include <QObject>

#include <chrono>
#include <optional>
#include <string>

#include "Core/Maintenance/MaintenanceScheduler.hpp"

namespace morrowlake {

// The main-thread holders the views observe. Their wiring arrives with the services; here they
// hold their fields at the initial values.
class MaintenanceBox : public QObject {
    Q_OBJECT
public:
    const MaintenanceStatus& status() const { return status_; }
    void setStatus(const MaintenanceStatus& value) {
        if (value == status_) return;
        status_ = value;
        emit changed();
    }
signals:
    void changed();

private:
    MaintenanceStatus status_{};
};

class AccessBox : public QObject {
    Q_OBJECT
public:
    std::optional<std::string> token;
    bool isRevealingToken = false;
    bool isHTTPRunning = false;
    bool isStarting = false;
    std::optional<int> boundPort;
    std::optional<std::string> lastError;
signals:
    void changed();
};

}  // namespace morrowlake
