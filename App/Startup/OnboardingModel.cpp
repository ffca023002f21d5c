#include "App/Startup/OnboardingModel.hpp"

#include <QUuid>

#include "App/Model/AppModel.hpp"
#include "Platform/Linux/X11/X11ActiveWindow.hpp"

namespace morrowlake {

OnboardingModel::OnboardingModel(AppModel& model, ClaudeHookInstaller installer, CodexDetector codex,
                                 AccessibilityTest accessibilityGranted)
    : id_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()),
      model_(&model),
      installer_(std::move(installer)),
      codex_(std::move(codex)),
      accessibilityGranted_(accessibilityGranted ? std::move(accessibilityGranted) : systemAccessibilityGranted) {}

bool OnboardingModel::systemAccessibilityGranted() {
    platform::x11::X11ActiveWindow display;
    return display.supportsActiveWindow();
}

void OnboardingModel::refreshPermissions() {
    Progress next = progress_;
    next.accessibilityGranted = accessibilityGranted_();
    if (model_) next.captureEnabled = model_->settings().captureEnabled;
    assign(progress_, next);
}

MainTask<bool> OnboardingModel::finish() {
    if (isFinishing_ || !model_) co_return false;
    assign(isFinishing_, true);
    refreshPermissions();
    assign(finishError_, std::optional<std::string>());
    assign(loginItemMessage_, std::optional<std::string>());

    std::function<void(Settings&)> apply = [chosen = choices](Settings& settings) {
        if (chosen) chosen(settings);
        settings.onboardingCompleted = true;
    };
    QPointer<AppModel> model = model_;
    MainTask<bool> saving = model->updateSettings(std::move(apply));
    bool saved = co_await std::move(saving);
    if (!saved) {
        std::string error = "Setup could not be saved. Your choices are still here; try Finish setup again.";
        if (model && model->settingsError()) error += " " + *model->settingsError();
        assign(finishError_, std::optional<std::string>(error));
    }
    assign(isFinishing_, false);
    co_return saved;
}

}  // namespace morrowlake
