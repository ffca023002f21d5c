#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "App/Features/MenuBar/PopoverActions.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "Collectors/Framework/PauseDuration.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class RefreshWindow;

// What the tray icon and its popover show of the application beside the glances: how start-up
// stands, whether window titles lack their permission, the capture control, the update
// reminder and the refresh counter; and what their rows ask. The owner keeps the values
// current and does the operations; tests give their own. Main thread only.
class TrayModel : public QObject {
    Q_OBJECT
public:
    enum class Field { start, windowPermissionMissing, capture, update, refreshTick };

    struct Start {
        enum Case { starting, ready, failed };
        Case value = starting;
        std::string message;  // failed only
        bool operator==(const Start&) const = default;
    };
    struct Capture {
        PopoverActions::CaptureControl control = PopoverActions::CaptureControl::turnOn;
        // Paused through the capture wiring, and until when.
        bool isPaused = false;
        std::optional<Instant> pausedUntil;
        bool operator==(const Capture&) const = default;
    };
    struct Update {
        // The updater holds a reminder; the update row's title and label while it offers one.
        bool hasReminder = false;
        std::optional<std::string> rowTitle;
        std::optional<std::string> rowAccessibilityLabel;
        bool operator==(const Update&) const = default;
    };

    struct Operations {
        std::function<void()> checkForUpdates;
        std::function<void()> startOnboarding;
        std::function<MainTask<void>(PauseDuration)> pauseCapture;
        std::function<MainTask<void>()> resumeCapture;
        // Saves capture on and restarts the collectors.
        std::function<MainTask<bool>()> turnCaptureOn;
        // Tracks a window for the visible-window refresh.
        std::function<void(RefreshWindow*)> observeWindow;
    };

    explicit TrayModel(Operations operations);

    Observed<Start> start{[this] { Q_EMIT changed(Field::start); }};
    Observed<bool> windowPermissionMissing{[this] { Q_EMIT changed(Field::windowPermissionMissing); }, false};
    Observed<Capture> capture{[this] { Q_EMIT changed(Field::capture); }};
    Observed<Update> update{[this] { Q_EMIT changed(Field::update); }};
    Observed<int> refreshTick{[this] { Q_EMIT changed(Field::refreshTick); }, 0};

    const Operations& operations() const { return operations_; }

Q_SIGNALS:
    void changed(morrowlake::TrayModel::Field field);

private:
    Operations operations_;
};

}  // namespace morrowlake
