#include "App/Model/AppModel.hpp"

#include <QPointer>

#include "App/Access/AccessBox.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"

namespace morrowlake {

MainTask<void> AppModel::updateAccess(std::function<void(ExternalAccessSettings&)> change) {
    const ExternalAccessSettings current = settings_.externalAccess;
    ExternalAccessSettings proposed = current;
    change(proposed);

    if (auto reason = AccessConfirmation::reason(current, proposed)) {
        // The reason reaches the authentication dialog in the desktop's words.
        OwnerConfirmation::Outcome outcome = co_await confirmOwner(std::string(*reason));
        if (outcome == OwnerConfirmation::Outcome::declined) co_return;
        if (outcome == OwnerConfirmation::Outcome::unavailable) {
            setSettingsError(AccessConfirmation::unavailable);
            co_return;
        }
    }

    // A failed save leaves the settings as they were; the consent row and the server follow
    // those.
    co_await updateSettings([change](Settings& settings) { change(settings.externalAccess); });
    co_await storeConsent(settings_.externalAccess);
    co_await access().apply(settings_.externalAccess, *this);
}

MainTask<void> AppModel::setExternalAccess(bool enabled) {
    co_await updateAccess([enabled](ExternalAccessSettings& access) { access.enabled = enabled; });
}

namespace {

MainTask<void> applyStoredAccess(QPointer<AppModel> model) {
    // The settings as they are when the task runs, not when it was started.
    if (!model) co_return;
    co_await model->access().apply(model->settings().externalAccess, *model);
}

}  // namespace

void AppModel::startExternalAccess() { MainTask<void>::startDetached(applyStoredAccess(QPointer<AppModel>(this))); }

}  // namespace morrowlake
