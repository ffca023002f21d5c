#include "App/UI/Design/Theme.hpp"

#include <QWidget>

#include "App/Model/AppModel.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"

namespace morrowlake {

void themeFollowingSettings(QWidget* window, const AppModel& model) {
    auto apply = [window, &model] {
        Theme current = Theme::forSettings(model.settings());
        if (const Theme* shown = ViewEnvironment::find<Theme>(window); shown && *shown == current) return;
        theme(window, current);
        Appearance::setAccent(current.accent.sRGB());
    };
    apply();
    QObject::connect(&model, &AppModel::changed, window, [apply](AppModel::Field field) {
        if (field == AppModel::Field::settings) apply();
    });
}

}  // namespace morrowlake
