#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"

#include <variant>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

ClaudeHookModel::ClaudeHookModel(QObject* parent)
    : ClaudeHookModel(ClaudeHookInstaller(AppPaths::claudeSettingsURL(), ClaudeHookInstaller::bundledScriptURL(), true),
                      parent) {}

ClaudeHookModel::ClaudeHookModel(ClaudeHookInstaller installer, QObject* parent)
    : QObject(parent), installer(std::move(installer)) {
    status = this->installer.status();
}

void ClaudeHookModel::refresh() { status = installer.status(); }

void ClaudeHookModel::review() {
    try {
        pendingChange = installer.plannedChange(true);
    } catch (...) {
        message = describe(std::current_exception());
        Log::settings().failure("Could not plan the Claude Code hook", std::current_exception());
        return;
    }
    message.reset();
}

void ClaudeHookModel::install() {
    if (!pendingChange) return;
    ClaudeHookChange reviewed = *pendingChange.get();
    pendingChange.reset();
    const bool existed = installer.settingsFileExists();
    try {
        auto outcome = installer.install(reviewed);
        if (auto* fresh = std::get_if<ClaudeHookChange>(&outcome)) {
            // The file moved on since the review: what it would take now is shown instead.
            pendingChange = *fresh;
            return;
        }
        status = std::get<ClaudeHookStatus>(outcome);
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    message = OnboardingSteps::claudeHookInstalledMessage(!existed);
}

void ClaudeHookModel::skip() { pendingChange.reset(); }

void ClaudeHookModel::remove() {
    try {
        status = installer.uninstall();
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    message = std::string(removedMessage);
}

void ClaudeHookModel::failed(const std::exception_ptr& failure) {
    Log::settings().failure("Could not change the Claude Code hook", failure);
    message = describe(failure);
    status = installer.status();
}

std::string ClaudeHookModel::describe(const std::exception_ptr& failure) { return morrowlake::describe(failure); }

}  // namespace morrowlake
