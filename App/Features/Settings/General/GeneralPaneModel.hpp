#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"

namespace morrowlake {

class StoredSettings;

// The General pane's model: the stored settings, what the application is doing and where its
// database lies (the owner keeps both current), the refresh tick that re-reads the login item's
// approval, and the requests the pane passes on. Tests give their own services. Main thread only.
class GeneralPaneModel : public QObject {
    Q_OBJECT
public:
    enum class Field { status, refreshTick };

    struct Services {
        // Saves the accent's text; false when it was not saved.
        std::function<MainTask<bool>(std::string accentHex)> saveAccent;
        // Registers the login item and saves the switch; the refusal or the settings error.
        std::function<MainTask<std::optional<std::string>>(bool wanted)> setLaunchAtLogin;
        std::function<void()> startOnboarding;
        std::function<void()> relaunch;
        std::function<void()> presentDiagnosticReport;
    };

    // `settings` outlives the model.
    GeneralPaneModel(StoredSettings& settings, Services services);

    StoredSettings& settings;

    const std::string& statusSummary() const { return statusSummary_; }
    const std::string& databasePath() const { return databasePath_; }
    void setStatus(std::string summary, std::string databasePath);
    // The owner's periodic refresh ran.
    void tick();

    MainTask<bool> saveAccent(std::string accentHex) const;
    MainTask<std::optional<std::string>> setLaunchAtLogin(bool wanted) const;
    void startOnboarding() const;
    void relaunch() const;
    void presentDiagnosticReport() const;

Q_SIGNALS:
    void changed(morrowlake::GeneralPaneModel::Field field);

private:
    Services services_;
    std::string statusSummary_;
    std::string databasePath_;
};

}  // namespace morrowlake
