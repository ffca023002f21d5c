#include "App/Startup/OnboardingModel.hpp"

#include <QUuid>

#include "App/Model/AppModel.hpp"
#include "App/Startup/Permissions.hpp"
#include "Core/Foundation/PlatformWording.hpp"

namespace morrowlake {

OnboardingModel::OnboardingModel(AppModel& model, ClaudeHookInstaller installer, CodexDetector codex,
                                 LoginItemClient loginItem, AccessibilityTest accessibilityGranted)
    : id_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()),
      model_(&model),
      installer_(std::move(installer)),
      codex_(std::move(codex)),
      loginItem_(std::move(loginItem)),
      accessibilityGranted_(accessibilityGranted ? std::move(accessibilityGranted)
                                                 : AccessibilityTest([] { return Permissions::isAccessibilityTrusted(); })) {
    Progress first = progress_;
    if (model_) first.launchAtLogin = model_->settings().launchAtLogin;
    progress_ = first;
}

void OnboardingModel::setLaunchAtLogin(bool wanted) {
    Progress next = progress_;
    next.launchAtLogin = wanted;
    progress_ = next;
}

void OnboardingModel::refreshPermissions() {
    Progress next = progress_;
    next.accessibilityGranted = accessibilityGranted_();
    if (model_) next.captureEnabled = model_->settings().captureEnabled;
    progress_ = next;
}

MainTask<bool> OnboardingModel::finish() {
    if (isFinishing_ || !model_) co_return false;
    isFinishing_ = true;
    refreshPermissions();
    finishError_.reset();
    loginItemMessage_.reset();

    // The saved setting says what the system reports, not what was asked.
    bool enabledBefore = loginItem_.isEnabled();
    bool registeredBefore = loginItem_.isRegistered ? loginItem_.isRegistered() : enabledBefore;
    bool wanted = progress_->launchAtLogin;
    if (registeredBefore != wanted || (wanted && !enabledBefore)) loginItemMessage_ = loginItem_.setEnabled(wanted);
    bool enabledAfter = loginItem_.isEnabled();
    if (!loginItemMessage_ && enabledAfter != wanted)
        loginItemMessage_ = std::optional<std::string>(PlatformWording::launchAtLoginNotApplied);

    std::function<void(Settings&)> apply = [chosen = choices, enabledAfter](Settings& settings) {
        if (chosen) chosen(settings);
        settings.launchAtLogin = enabledAfter;
        settings.onboardingCompleted = true;
    };
    QPointer<AppModel> model = model_;
    MainTask<bool> saving = model->updateSettings(std::move(apply));
    bool saved = co_await std::move(saving);
    if (saved) {
        setLaunchAtLogin(enabledAfter);
    } else {
        std::string error = "Setup could not be saved. Your choices are still here; try Finish setup again.";
        if (model && model->settingsError()) error += " " + *model->settingsError();
        bool registeredNow = loginItem_.isRegistered ? loginItem_.isRegistered() : loginItem_.isEnabled();
        if (loginItem_.isEnabled() != enabledBefore || registeredNow != registeredBefore) {
            if (auto undo = loginItem_.setEnabled(registeredBefore))
                error += " The login-item change could not be undone: " + *undo;
        }
        finishError_ = std::optional<std::string>(error);
    }
    isFinishing_ = false;
    co_return saved;
}

}  // namespace morrowlake
