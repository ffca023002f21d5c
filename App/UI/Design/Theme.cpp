#include "App/UI/Design/Theme.hpp"

#include <QWidget>

#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"

namespace morrowlake {

void themeFollowingSettings(QWidget* window, const StoredSettings& settings) {
    auto apply = [window, &settings] {
        Theme current = Theme::forSettings(settings.value());
        if (const Theme* shown = ViewEnvironment::find<Theme>(window); shown && *shown == current) return;
        theme(window, current);
        Appearance::setAccent(current.accent.sRGB());
    };
    apply();
    QObject::connect(&settings, &StoredSettings::changed, window, apply);
}

}  // namespace morrowlake
