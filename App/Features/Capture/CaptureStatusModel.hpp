#pragma once

#include <QObject>

#include <asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/MainTask.hpp"
#include "Collectors/Files/NoisyDirectory.hpp"
#include "Collectors/Framework/CaptureSummary.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Collectors/Framework/PauseDuration.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Maintenance/RedactionResult.hpp"

namespace morrowlake {

// Capture as the views that show it see it (the Activity page, the sidebar's footer, the
// Capture pane): the collectors' statuses, the headline, the pause and the noisy folders, told
// on each real change, and the operations those views start. The owner keeps the value current
// and does the operations; tests give their own. Main thread only.
class CaptureStatusModel : public QObject {
    Q_OBJECT
public:
    struct Status {
        // Start-up has ended and the application is ready.
        bool ready = false;
        CaptureSummary summary = CaptureSummary::starting;
        std::map<CollectorKind, CollectorStatus> collectors;
        // Capture runs: only then are the pause and the noisy folders known.
        bool running = false;
        bool paused = false;
        std::optional<Instant> pausedUntil;
        std::vector<NoisyDirectory> noisyDirectories;

        bool operator==(const Status&) const = default;
    };

    // None throws; each of the capture operations ends with a refresh that checks permissions.
    struct Operations {
        // Starts the application when it has not started.
        std::function<MainTask<void>()> start;
        // Reads the statuses again, the permissions checked first.
        std::function<MainTask<void>()> refresh;
        std::function<MainTask<void>(PauseDuration)> pause;
        std::function<MainTask<void>()> resume;
        // Watches the folders too; a folder watched already starts file capture over.
        std::function<MainTask<void>(std::vector<std::filesystem::path>)> addRoots;
        std::function<MainTask<void>(std::string)> removeRoot;
        // Today's ignore rules over the last 14 days of what was recorded.
        std::function<MainTask<RedactionResult>()> redactAlreadyRecorded;
        // Restarts the application, or says why it cannot.
        std::function<void()> relaunch;
        // The pool the views' blocking reads run on (a folder's watch cost, the installed apps).
        std::function<asio::any_io_executor()> blocking;
    };

    // The value starts as before start-up; the owner sets its own.
    explicit CaptureStatusModel(Operations operations);

    const Status& value() const { return value_; }
    void setValue(const Status& value);
    // The owner ended a refresh, whether or not the value changed.
    void noteRefreshed() { Q_EMIT refreshed(); }

    // A view coming on screen: starts the application when it has not started, then refreshes.
    MainTask<void> showing() const;
    MainTask<void> refresh() const;
    MainTask<void> pause(PauseDuration duration) const;
    MainTask<void> resume() const;
    // The folder chooser's picks, each reviewed for its watch cost first, then watched.
    MainTask<void> addReviewedFolders() const;
    MainTask<void> removeRoot(std::string path) const;
    MainTask<RedactionResult> redactAlreadyRecorded() const;
    void relaunch() const;
    asio::any_io_executor blocking() const;

Q_SIGNALS:
    void changed();
    void refreshed();

private:
    Operations operations_;
    Status value_;
};

}  // namespace morrowlake
