#pragma once

#include <QObject>

#include <optional>
#include <string>

#include "App/Features/Settings/PermissionPolling.hpp"

namespace morrowlake {

class Navigator;

// What the Settings section shows around its panes: the selected pane (the navigator's), the
// last failed settings change and whether one of the application's windows is visible (the
// owner keeps both current), and what its permission polling calls. Main thread only.
class SettingsWindowModel : public QObject {
    Q_OBJECT
public:
    enum class Field { settingsError, isPresentationVisible };

    // `navigator` outlives the model.
    SettingsWindowModel(Navigator& navigator, PermissionPolling::Services polling);

    Navigator& navigator;
    const PermissionPolling::Services& polling() const { return polling_; }

    const std::optional<std::string>& settingsError() const { return settingsError_; }
    void setSettingsError(const std::optional<std::string>& value);
    bool isPresentationVisible() const { return isPresentationVisible_; }
    void setIsPresentationVisible(bool value);

Q_SIGNALS:
    void changed(morrowlake::SettingsWindowModel::Field field);

private:
    PermissionPolling::Services polling_;
    std::optional<std::string> settingsError_;
    bool isPresentationVisible_ = false;
};

}  // namespace morrowlake
