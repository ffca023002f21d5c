#include "App/Model/AppModel.hpp"

#include <QPointer>

#include "App/Access/AccessBox.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"
#include "Core/Presentation/DatabaseWording.hpp"

namespace morrowlake {

MainTask<std::optional<std::string>> AppModel::updateAccess(std::function<void(ExternalAccessSettings&)> change) {
    const ExternalAccessSettings current = settings_.externalAccess;
    ExternalAccessSettings proposed = current;
    change(proposed);

    if (auto reason = AccessConfirmation::reason(current, proposed)) {
        // The reason reaches the authentication dialog in the desktop's words.
        OwnerConfirmation::Outcome outcome = co_await confirmOwner_(std::string(*reason));
        if (outcome == OwnerConfirmation::Outcome::declined) co_return std::nullopt;
        // Said by the control that asked, naming what stays off; not a settings error that
        // would wait for the settings window.
        if (outcome == OwnerConfirmation::Outcome::unavailable)
            co_return AccessConfirmation::unavailableFor(current, proposed);
    }

    // A failed save leaves the settings as they were; the consent row and the server follow
    // those.
    std::function<void(Settings&)> saving = [change](Settings& settings) { change(settings.externalAccess); };
    MainTask<bool> save = updateSettings(std::move(saving));
    const bool saved = co_await std::move(save);
    std::optional<std::string> failure = saved ? std::nullopt : settingsError();
    co_await storeConsent(settings_.externalAccess);
    if (!failure && settingsError() == DatabaseWording::consentNotSaved) failure = settingsError();
    // Named: g++ 12 may destroy a temporary inside a co_await expression twice.
    MainTask<void> applying = access().apply(settings_.externalAccess, AccessBox::Store{database_, clock_});
    co_await std::move(applying);
    co_return failure;
}

MainTask<std::optional<std::string>> AppModel::setExternalAccess(bool enabled) {
    // Named: g++ 12 may destroy a temporary inside a co_await expression twice.
    std::function<void(ExternalAccessSettings&)> change = [enabled](ExternalAccessSettings& access) {
        access.enabled = enabled;
    };
    MainTask<std::optional<std::string>> updating = updateAccess(std::move(change));
    co_return co_await std::move(updating);
}

namespace {

MainTask<void> applyStoredAccess(QPointer<AppModel> model) {
    // The settings as they are when the task runs, not when it was started.
    if (!model) co_return;
    MainTask<void> applying =
        model->access().apply(model->settings().externalAccess, AccessBox::Store{model->database(), model->sharedClock()});
    co_await std::move(applying);
}

}  // namespace

void AppModel::startExternalAccess() { MainTask<void>::startDetached(applyStoredAccess(QPointer<AppModel>(this))); }

}  // namespace morrowlake
