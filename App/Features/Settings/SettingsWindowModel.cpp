#include "App/Features/Settings/SettingsWindowModel.hpp"

#include <utility>

namespace morrowlake {

SettingsWindowModel::SettingsWindowModel(Navigator& navigator, PermissionPolling::Services polling)
    : navigator(navigator), polling_(std::move(polling)) {}

void SettingsWindowModel::setSettingsError(const std::optional<std::string>& value) {
    if (settingsError_ == value) return;
    settingsError_ = value;
    Q_EMIT changed(Field::settingsError);
}

void SettingsWindowModel::setIsPresentationVisible(bool value) {
    if (isPresentationVisible_ == value) return;
    isPresentationVisible_ = value;
    Q_EMIT changed(Field::isPresentationVisible);
}

}  // namespace morrowlake
