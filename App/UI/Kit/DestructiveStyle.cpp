#include "App/UI/Kit/DestructiveStyle.hpp"

#include <QAbstractButton>
#include <QApplication>

#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

namespace {

constexpr const char* destructiveProperty = "morrowlakeDestructive";

void applyDestructive(QAbstractButton* button) {
    QPalette palette = button->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, Appearance::systemRed());
    // The disabled title follows the application's palette, as every other control's does.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
    button->setPalette(palette);
}

}  // namespace

void destructiveStyle(QAbstractButton* button) {
    const bool following = button->property(destructiveProperty).toBool();
    button->setProperty(destructiveProperty, true);
    applyDestructive(button);
    if (following) return;
    QObject::connect(&Appearance::shared(), &Appearance::changed, button, [button] { applyDestructive(button); });
}

}  // namespace morrowlake
