#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include "App/Shell/Observed.hpp"
#include "App/Updates/UpdaterController.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Presentation/MenuBarGlyphState.hpp"

namespace morrowlake {

// The update state the views read. Main thread only; observed fields notify on a change only.
class UpdaterBox : public QObject {
    Q_OBJECT
public:
    static constexpr const char* stoppedExplanation = "Updates are not available on this system.";
    static constexpr const char* postponingExplanation =
        "An update is ready and installs as soon as the maintenance pass that is running finishes.";

    // Set once by start-up, kept for the life of the process.
    const std::shared_ptr<UpdaterController>& controller() const { return controller_; }
    void setController(std::shared_ptr<UpdaterController> controller) { controller_ = std::move(controller); }
    bool hasController() const { return controller_ != nullptr; }

    bool isStopped() const { return isStopped_; }
    void setIsStopped(bool value) { isStopped_ = value; }
    const std::optional<Instant>& lastCheck() const { return lastCheck_; }
    bool canCheck() const { return canCheck_; }
    bool isPostponing() const { return isPostponing_; }
    const UpdateReminder& reminder() const { return reminder_; }
    // The reminder's version: empty until a version is offered.
    const std::optional<std::string>& reminderVersion() const { return reminder_.version; }

    // Empty when there is nothing to explain.
    std::string explanation() const;
    // Empty without a controller or a feed.
    std::string feedURL() const;

    // Re-reads the last check, whether a check may start and whether the gate holds an install.
    void refresh();
    // The reminder follows the event; the badge follows the reminder.
    void apply(const UpdateReminder::Event& event);

Q_SIGNALS:
    void changed();

private:
    void notify() { Q_EMIT changed(); }

    std::shared_ptr<UpdaterController> controller_;
    Observed<bool> isStopped_{[this] { notify(); }};
    Observed<std::optional<Instant>> lastCheck_{[this] { notify(); }};
    Observed<bool> canCheck_{[this] { notify(); }};
    Observed<bool> isPostponing_{[this] { notify(); }};
    UpdateReminder reminder_;
};

}  // namespace morrowlake
