#include "App/Features/Settings/StoredSettings.hpp"

namespace morrowlake {

StoredSettings::StoredSettings(Saves saves, Settings value) : saves_(std::move(saves)), value_(std::move(value)) {}

void StoredSettings::setValue(const Settings& value) {
    if (value == value_) return;
    value_ = value;
    Q_EMIT changed();
}

MainTask<bool> StoredSettings::updateAndRestart(std::function<void(Settings&)> change) const {
    return saves_.andRestart(std::move(change));
}

MainTask<void> StoredSettings::setWiFiTracking(bool wanted, std::function<void()> request) const {
    return saves_.wifiTracking(wanted, std::move(request));
}

}  // namespace morrowlake
