#include "App/UI/Kit/ProminentButton.hpp"

#include "App/UI/Kit/Theme.hpp"

namespace morrowlake {

ProminentButton::ProminentButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setAutoDefault(false);
    setDefault(true);
}

void ProminentButton::paintEvent(QPaintEvent* event) {
    QPalette shownPalette = palette();
    const QColor accent = Theme::of(this).accent.sRGB();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        shownPalette.setColor(group, QPalette::Button, accent);
        shownPalette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    if (shownPalette != palette()) setPalette(shownPalette);
    QPushButton::paintEvent(event);
}

}  // namespace morrowlake
