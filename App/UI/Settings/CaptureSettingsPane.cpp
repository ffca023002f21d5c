#include "App/UI/Settings/CaptureSettingsPane.hpp"

#include "App/UI/Settings/AlwaysIgnoreSection.hpp"
#include "App/UI/Settings/DeviceUsageSettingsSection.hpp"
#include "App/UI/Settings/PowerSettingsSection.hpp"
#include "App/UI/Settings/VPNSettingsSection.hpp"
#include "App/UI/Settings/WiFiSettingsSection.hpp"

namespace morrowlake {

CaptureSettingsPane::CaptureSettingsPane(AppModel& model, QWidget* parent)
    : SettingsForm(
          [&model]() -> std::vector<QWidget*> {
              return {new WiFiSettingsSection(model), new VPNSettingsSection(model),
                      new DeviceUsageSettingsSection(model), new PowerSettingsSection(model),
                      new AlwaysIgnoreSection(model)};
          },
          parent),
      model(model) {}

}  // namespace morrowlake
