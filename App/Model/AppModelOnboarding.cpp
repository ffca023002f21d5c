#include "App/Model/AppModel.hpp"

#include <exception>

#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"

namespace morrowlake {

namespace {

void logEraseStopped(const Logger& log, const std::string& message) {
    log.error("Erase everything left the app stopped: %{private}s", {message});
}

}  // namespace

void AppModel::presentOnboardingIfNeeded() {
    if (loadState_.value != LoadState::ready || settings_.onboardingCompleted || onboarding_) return;
    startOnboarding();
    MainWindowOpener::openMainWindow();
}

void AppModel::startOnboarding() {
    if (loadState_.value != LoadState::ready || onboarding_) return;
    // Without services the system's login items are never touched.
    LoginItemClient loginItem = servicesEnabled_ ? LoginItemClient::live() : LoginItemClient::preview();
    ClaudeHookInstaller installer(AppPaths::claudeSettingsURL(), ClaudeHookInstaller::bundledScriptURL(), true);
    CodexDetector codex{AppPaths::homeDirectory()};
    replace(onboarding_, std::make_shared<OnboardingModel>(*this, std::move(installer), std::move(codex),
                                                           std::move(loginItem)),
            Field::onboarding);
}

MainTask<void> AppModel::finishOnboarding() {
    if (!onboarding_) co_return;
    std::shared_ptr<OnboardingModel> session = onboarding_;
    MainTask<bool> finishing = session->finish();
    bool finished = co_await std::move(finishing);
    if (!finished || onboarding_ != session) co_return;
    setSetupNotice(session->loginItemMessage());
    replace(onboarding_, std::shared_ptr<OnboardingModel>(), Field::onboarding);
}

void AppModel::dismissOnboarding() {
    if (onboarding_ && onboarding_->isFinishing()) return;
    replace(onboarding_, std::shared_ptr<OnboardingModel>(), Field::onboarding);
}

MainTask<std::string> AppModel::eraseEverythingAndRelaunch() {
    co_await shutdown();
    auto erase = [run = services_.erase, paths = paths_] { return run(paths); };
    EraseEverything::Result result = co_await offMainThread(threads().blocking(), std::move(erase));

    access_->token.reset();
    access_->isRevealingToken = false;
    Q_EMIT access_->changed();
    setRequiresRelaunch(true);

    if (result.succeeded() && services_.relaunch(services_.bundleURL())) co_return result.summary();
    std::string message =
        result.succeeded()
            ? std::string("Everything was erased, but Morrowlake could not restart itself. Quit and reopen Morrowlake.")
            : "Erasing did not finish: " + result.summary() + " Capture is stopped; restart Morrowlake to continue.";
    setLoadState(LoadState::makeFailed(message));
    logEraseStopped(log, message);
    co_return message;
}

}  // namespace morrowlake
