#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "App/Startup/LoginItem.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Agents/Claude/CodexDetector.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

class AppModel;

// One pass through first-run setup. The application model holds it while the setup is open;
// it holds the model weakly. Its choices reach the settings in one update when it finishes.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    using AccessibilityTest = std::function<bool()>;

    // What the session has found and chosen so far.
    struct Progress {
        bool accessibilityGranted = false;
        bool captureEnabled = true;
        bool launchAtLogin = false;
        bool operator==(const Progress&) const = default;
    };

    // `accessibilityGranted` none: whether the X11 display's window manager publishes the
    // active window.
    OnboardingModel(AppModel& model, ClaudeHookInstaller installer, CodexDetector codex, LoginItemClient loginItem,
                    AccessibilityTest accessibilityGranted = {});

    // Brings the login item to the chosen launch-at-login, then saves the choices with
    // onboarding marked completed; false (with `finishError`) when the save failed or a finish
    // already runs. A failed save puts the login item back as it was.
    MainTask<bool> finish();
    // Re-reads the Accessibility grant and the model's capture switch.
    void refreshPermissions();

    const std::string& id() const { return id_; }
    const Progress& progress() const { return progress_; }
    bool isFinishing() const { return isFinishing_; }
    const std::optional<std::string>& loginItemMessage() const { return loginItemMessage_; }
    const std::optional<std::string>& finishError() const { return finishError_; }
    const ClaudeHookInstaller& installer() const { return installer_; }
    const CodexDetector& codex() const { return codex_; }
    const LoginItemClient& loginItem() const { return loginItem_; }
    void setLaunchAtLogin(bool wanted);

    // Edits of the settings the session's steps add; applied by `finish`.
    std::function<void(Settings&)> choices;

signals:
    void changed();

private:
    void notify() { emit changed(); }

    std::string id_;
    Observed<Progress> progress_{[this] { notify(); }};
    Observed<bool> isFinishing_{[this] { notify(); }};
    Observed<std::optional<std::string>> loginItemMessage_{[this] { notify(); }};
    Observed<std::optional<std::string>> finishError_{[this] { notify(); }};
    QPointer<AppModel> model_;
    ClaudeHookInstaller installer_;
    CodexDetector codex_;
    LoginItemClient loginItem_;
    AccessibilityTest accessibilityGranted_;
};

}  // namespace morrowlake
