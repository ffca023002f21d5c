#include "App/UI/Settings/SettingsPanes.hpp"

#include "App/Model/AppModel.hpp"
#include "App/UI/Controls/ClearHistoryMenu.hpp"
#include "App/UI/Settings/About/AboutSettingsPane.hpp"
#include "App/UI/Settings/Access/AccessSettingsPane.hpp"
#include "App/UI/Settings/Capture/CaptureSettingsPane.hpp"
#include "App/UI/Settings/General/GeneralSettingsPane.hpp"
#include "App/UI/Settings/Privacy/PrivacySettingsPane.hpp"
#include "App/UI/Settings/Retention/RetentionSettingsPane.hpp"
#include "App/UI/Settings/SettingsForm.hpp"
#include "App/UI/Settings/Update/UpdateSettingsPane.hpp"

namespace morrowlake {

QWidget* makeSettingsPane(SettingsPane pane, AppModel& model) {
    switch (pane) {
        case SettingsPane::general: return new GeneralSettingsPane(model.generalPane());
        case SettingsPane::capture:
            return new CaptureSettingsPane(model.captureStatus(), model.storedSettings(), model.navigator);
        case SettingsPane::retention: return new RetentionSettingsPane(model.retention());
        case SettingsPane::updates: return new UpdateSettingsPane(model.updatePane());
        case SettingsPane::access: return new AccessSettingsPane(model.accessPane());
        case SettingsPane::privacy: return new PrivacySettingsPane(model.privacyPane(), new ClearHistoryMenu(model.clearHistoryModel()));
        case SettingsPane::about: return new AboutSettingsPane;
    }
    return new SettingsForm({});
}

}  // namespace morrowlake
