#include "App/Features/Settings/Access/AccessPaneModel.hpp"

#include <QPointer>

#include <utility>

#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/StoredSettings.hpp"

namespace morrowlake {

namespace {

MainTask<void> loadWantedToken(QPointer<AccessPaneModel> model, bool wanted, KeyedTask<bool>::Run run) {
    if (!wanted || !model || !run.isCurrent()) co_return;
    co_await model->box.loadToken();
}

}  // namespace

AccessPaneModel::AccessPaneModel(StoredSettings& settings, AccessBox& box, Services services)
    : settings(settings), box(box), services_(std::move(services)) {}

AccessPaneModel::~AccessPaneModel() = default;

const ExternalAccessSettings& AccessPaneModel::access() const { return settings.value().externalAccess; }

std::optional<std::string> AccessPaneModel::dataFolder() const {
    return services_.dataFolder ? services_.dataFolder() : std::nullopt;
}

std::shared_ptr<Database> AccessPaneModel::database() const {
    return services_.database ? services_.database() : nullptr;
}

MainTask<std::optional<std::string>> AccessPaneModel::setEnabled(bool enabled) {
    MainTask<std::optional<std::string>> saving = services_.setExternalAccess(enabled);
    std::optional<std::string> failure = co_await std::move(saving);
    co_await reloadRecent();
    co_return failure;
}

MainTask<std::optional<std::string>> AccessPaneModel::updateAccess(std::function<void(ExternalAccessSettings&)> change) {
    return services_.updateAccess(std::move(change));
}

MainTask<void> AccessPaneModel::reloadRecent() {
    MainTask<void> reading = box.reloadRecent(database(), AccessBox::recentLimit);
    co_await std::move(reading);
}

MainTask<void> AccessPaneModel::clearLog() {
    MainTask<void> clearing = box.clearLog(database());
    co_await std::move(clearing);
}

MainTask<void> AccessPaneModel::regenerateToken() {
    MainTask<void> replacing = box.regenerateToken();
    co_await std::move(replacing);
    MainTask<std::optional<std::string>> applying = services_.updateAccess([](ExternalAccessSettings&) {});
    co_await std::move(applying);
}

void AccessPaneModel::setTokenWanted(bool wanted) {
    tokenLoad_.start(wanted, [self = QPointer<AccessPaneModel>(this)](bool key, KeyedTask<bool>::Run run) {
        return loadWantedToken(self, key, std::move(run));
    });
}

}  // namespace morrowlake
