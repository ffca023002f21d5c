#pragma once

#include <QObject>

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
// sessions of its three sheets; and what its buttons ask. The owner keeps the values current
// and does the operations; tests give their own. Main thread only.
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
        // After the window's start-up: the saved trackers of the activity page.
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
    // The settings file the start failure offers to show.
    const std::filesystem::path& settingsFile() const { return settingsFile_; }

Q_SIGNALS:
    void changed(morrowlake::MainWindowModel::Field field);

private:
    Operations operations_;
    std::filesystem::path settingsFile_;
};

}  // namespace morrowlake
