#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"
#include "App/Startup/LoginItem.hpp"
#include "Core/Agents/Claude/ClaudeHookChange.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Agents/Claude/ClaudeHookStatus.hpp"
#include "Core/Agents/Claude/CodexDetector.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Presentation/OnboardingProgress.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

class ServiceThreads;

// What onboarding asks of the application: its settings and their saving, the window-title
// probe, whether a window shows, the blocking pool, and the end of the session it holds. The
// application model is one; a host that is a QObject is noticed when it goes.
class OnboardingHost {
public:
    virtual const Settings& settings() const = 0;
    virtual const std::optional<std::string>& settingsError() const = 0;
    virtual bool isPresentationVisible() const = 0;
    virtual ServiceThreads& threads() = 0;
    virtual MainTask<bool> isAccessibilityTrusted() = 0;
    virtual MainTask<bool> updateSettingsAndRestart(std::function<void(Settings&)> change) = 0;
    // The sheet's finish and close; the session stays while it is finishing.
    virtual MainTask<void> finishOnboarding() = 0;
    virtual void dismissOnboarding() = 0;

protected:
    ~OnboardingHost() = default;
};

// One pass through first-run setup: the steps, the Accessibility check while its step shows,
// the folders, the agents and the Claude Code hook. The application model holds it while the
// setup is open; it holds the application model weakly and skips what needs it once it is
// gone. Its choices reach the settings in one update, when it finishes. Main thread only.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    enum class Field {
        progress, pendingHookChange, claudeStatus, hookMessage, loginItemMessage, finishError, isFinishing,
        accessibilityPoll,
    };

    // Whether window titles are readable. The answer comes back on the main thread; the probe
    // itself must not block it (the display's round trip runs on a pool).
    using AccessibilityTest = std::function<MainTask<bool>()>;

    // No `accessibilityGranted`: the application model's probe.
    OnboardingModel(OnboardingHost& host, ClaudeHookInstaller installer, CodexDetector codex, LoginItemClient loginItem,
                    AccessibilityTest accessibilityGranted = {});
    ~OnboardingModel() override;

    const std::string& id() const { return id_; }
    const OnboardingProgress& progress() const { return progress_; }
    // The views' and the snapshot's direct writes (the Codex switch, a forced step).
    void setProgress(const OnboardingProgress& value) { progress_ = value; }
    // While set, the review of the hook edit shows.
    const std::optional<ClaudeHookChange>& pendingHookChange() const { return pendingHookChange_; }
    void setPendingHookChange(const std::optional<ClaudeHookChange>& value) { pendingHookChange_ = value; }
    const ClaudeHookStatus& claudeStatus() const { return claudeStatus_; }
    const std::optional<std::string>& hookMessage() const { return hookMessage_; }
    void setHookMessage(const std::optional<std::string>& value) { hookMessage_ = value; }
    const std::optional<std::string>& loginItemMessage() const { return loginItemMessage_; }
    const std::optional<std::string>& finishError() const { return finishError_; }
    bool isFinishing() const { return isFinishing_; }
    const ClaudeHookInstaller& installer() const { return installer_; }
    const CodexDetector& codex() const { return codex_; }
    const LoginItemClient& loginItem() const { return loginItem_; }

    // The running Accessibility poll, none while none runs.
    const QTimer* accessibilityPoll() const { return accessibilityPoll_; }
    // The sheet's stop when it goes or the windows are hidden; also the step change's.
    void cancelAccessibilityPoll();
    // Between the poll's checks; a coarse main-thread timer.
    std::chrono::milliseconds accessibilityPollInterval{
        static_cast<int64_t>(OnboardingSteps::accessibilityPollSeconds * 1000)};

    // Continue, Back and Skip; nothing while finishing.
    void advance();
    void retreat();
    void skip();
    // After every step change: permissions, the poll on the accessibility step only, the
    // agents on theirs.
    void stepChanged();
    // The capture switch at once; the Accessibility answer when its probe returns, unless a
    // newer probe began meanwhile or this model is gone.
    void refreshPermissions();
    // Only one poll, and only while a window of the application is visible. A tick while a
    // probe is out waits for the next one.
    void startAccessibilityPoll();
    // The host's windows were shown or hidden: the poll runs while one shows on the
    // Accessibility step, and stops otherwise.
    void presentationVisibilityChanged();
    // The hook's status, whether Claude Code and Codex are there; no Codex turns its switch off.
    void refreshAgents();
    void setFolder(const std::string& path, bool selected);
    // The folder chooser's picks, each reviewed for its watch cost (a costly one only when the
    // person says so), added in its order.
    MainTask<void> addFolders();
    // Plans the install for review; a refusal becomes `hookMessage` and opens no review.
    void prepareHookChange();
    // Writes exactly the edit under review. A file changed since is not written: the fresh plan
    // goes under review instead. Nothing without a review.
    void installHook();
    // Brings the login item to the choice, then saves the outcome once, with capture restarted
    // on it. False (with `finishError`) when the save failed; false at once while a finish runs
    // or once the application model is gone. A failed save puts the login item back.
    MainTask<bool> finish();

Q_SIGNALS:
    void changed(morrowlake::OnboardingModel::Field field);

private:
    static MainTask<void> probeAccessibility(QPointer<OnboardingModel> self, uint64_t generation);
    void probeEnded(uint64_t generation, std::optional<bool> granted);
    void pollTick();

    std::string id_;
    Observed<OnboardingProgress> progress_{[this] { Q_EMIT changed(Field::progress); }};
    Observed<std::optional<ClaudeHookChange>> pendingHookChange_{[this] { Q_EMIT changed(Field::pendingHookChange); }};
    Observed<ClaudeHookStatus> claudeStatus_{[this] { Q_EMIT changed(Field::claudeStatus); }};
    Observed<std::optional<std::string>> hookMessage_{[this] { Q_EMIT changed(Field::hookMessage); }};
    Observed<std::optional<std::string>> loginItemMessage_{[this] { Q_EMIT changed(Field::loginItemMessage); }};
    Observed<std::optional<std::string>> finishError_{[this] { Q_EMIT changed(Field::finishError); }};
    Observed<bool> isFinishing_{[this] { Q_EMIT changed(Field::isFinishing); }};
    // None once a host that is a QObject has gone.
    OnboardingHost* host() const { return !guarded_ || hostAlive_ ? host_ : nullptr; }

    OnboardingHost* host_;
    QPointer<QObject> hostAlive_;
    bool guarded_ = false;
    ClaudeHookInstaller installer_;
    CodexDetector codex_;
    LoginItemClient loginItem_;
    AccessibilityTest accessibilityGranted_;
    QPointer<QTimer> accessibilityPoll_;
    uint64_t probeGeneration_ = 0;
    int probesRunning_ = 0;
    bool inPollTick_ = false;
    const Logger log_{"app"};
};

}  // namespace morrowlake
