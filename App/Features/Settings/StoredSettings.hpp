#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

// The stored settings as a settings section shows and saves them: the value, told on each real
// change, and the saves that make the running collectors follow. The owner keeps the value
// current and does the saves; tests give their own. Main thread only.
class StoredSettings : public QObject {
    Q_OBJECT
public:
    struct Saves {
        // Saves the change, then the collectors follow it; false when it was not saved.
        std::function<MainTask<bool>(std::function<void(Settings&)>)> andRestart;
        // Saves the Wi-Fi switch and restarts capture; once it is on and saved, runs `request`.
        std::function<MainTask<void>(bool wanted, std::function<void()> request)> wifiTracking;
    };

    explicit StoredSettings(Saves saves, Settings value = Settings::defaultSettings());

    const Settings& value() const { return value_; }
    void setValue(const Settings& value);
    // Why the last save failed; read once a save answered false, so it tells nobody.
    const std::optional<std::string>& error() const { return error_; }
    void setError(const std::optional<std::string>& error) { error_ = error; }

    MainTask<bool> updateAndRestart(std::function<void(Settings&)> change) const;
    MainTask<void> setWiFiTracking(bool wanted, std::function<void()> request) const;

Q_SIGNALS:
    void changed();

private:
    Saves saves_;
    Settings value_;
    std::optional<std::string> error_;
};

}  // namespace morrowlake
