#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"

namespace morrowlake {

class DiagnosticReportModel;
class ExportModel;
class OnboardingModel;

// What the main window shows of the application beside its pages: how start-up ended, whether
// a restart is due, the setup notice, whether a window of the application shows, and the
// sessions of its three sheets; and what its buttons ask. Told that the window came on screen,
// it waits for start-up itself. The owner keeps the values current and does the operations;
// tests give their own. Main thread only.
class MainWindowModel : public QObject {
    Q_OBJECT
public:
    enum class Field {
        startFailure, requiresRelaunch, setupNotice, isPresentationVisible, onboarding, diagnosticReport, exportSheet,
    };

    // A start-up that failed: the reason, and whether the database key may go in a file.
    struct StartFailure {
        std::string message;
        bool offersKeyFile = false;
        bool operator==(const StartFailure&) const = default;
    };

    struct Operations {
        std::function<MainTask<void>()> bootstrap;
        // After start-up, while the window shows: the saved trackers of the activity page.
        std::function<void()> loadSavedTrackers;
        std::function<MainTask<void>()> retryBootstrap;
        std::function<MainTask<void>()> keepKeyInFile;
        std::function<void()> presentDiagnosticReport;
        std::function<void()> dismissSetupNotice;
        // The sheets' closing; a setup that is finishing stays.
        std::function<void()> dismissOnboarding;
        std::function<void()> closeDiagnosticReport;
        std::function<void()> closeExport;
    };

    MainWindowModel(Operations operations, std::filesystem::path settingsFile);

    Observed<std::optional<StartFailure>> startFailure{[this] { Q_EMIT changed(Field::startFailure); }};
    Observed<bool> requiresRelaunch{[this] { Q_EMIT changed(Field::requiresRelaunch); }, false};
    Observed<std::optional<std::string>> setupNotice{[this] { Q_EMIT changed(Field::setupNotice); }};
    Observed<bool> isPresentationVisible{[this] { Q_EMIT changed(Field::isPresentationVisible); }, false};
    Observed<std::shared_ptr<OnboardingModel>> onboarding{[this] { Q_EMIT changed(Field::onboarding); }};
    Observed<std::shared_ptr<DiagnosticReportModel>> diagnosticReport{[this] { Q_EMIT changed(Field::diagnosticReport); }};
    Observed<std::shared_ptr<ExportModel>> exportSheet{[this] { Q_EMIT changed(Field::exportSheet); }};

    const Operations& operations() const { return operations_; }

    // The window came on screen: start-up, which runs to its end whatever follows, then the
    // saved trackers, unless the window went off screen meanwhile. Once per showing.
    void shown();
    void hidden();
    bool isShown() const { return shown_; }
    // Whether the start-up of the current showing is still under way.
    bool isStarting() const { return starting_; }

    // The settings file the start failure offers to show.
    const std::filesystem::path& settingsFile() const { return settingsFile_; }

Q_SIGNALS:
    void changed(morrowlake::MainWindowModel::Field field);

private:
    static MainTask<void> start(QPointer<MainWindowModel> self, std::function<MainTask<void>()> bootstrap,
                                std::uint64_t showing);

    Operations operations_;
    std::filesystem::path settingsFile_;
    bool shown_ = false;
    bool starting_ = false;
    std::uint64_t showing_ = 0;
};

}  // namespace morrowlake
