#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace morrowlake {

// Regular: the window has a taskbar entry and carries the badge; accessory: tray only.
enum class ActivationPolicy { regular, accessory };

// The presentation rule of a tray application: regular while the main window is open or the
// user keeps the icon, accessory otherwise. Linux has no Dock: the policy is recorded and the
// badge goes to `showBadge` (the main window's title suffix).
class WindowPresentation : public QObject {
    Q_OBJECT
public:
    static WindowPresentation& shared();

    QPointer<QObject> mainWindow;
    bool hasOpenWindow = false;
    bool alwaysShowDockIcon = false;
    std::optional<std::string> dockBadge;
    // Receives the badge to show (empty clears it).
    std::function<void(const std::optional<std::string>&)> showBadge;
    // Receives each change of policy.
    std::function<void(ActivationPolicy)> applyPolicy;

    ActivationPolicy activationPolicy() const { return policy_; }
    // The hosting window; watches its close and activation. ("register" is a C++ keyword.)
    void registerWindow(QObject* window);
    void updatePolicy();
    void applyDockBadge();

    void resetForTesting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void opened();
    void closing();

    ActivationPolicy policy_ = ActivationPolicy::accessory;
};

}  // namespace morrowlake
