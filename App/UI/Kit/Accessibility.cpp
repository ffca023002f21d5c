#include "App/UI/Kit/Accessibility.hpp"

#include <QWidget>

namespace morrowlake {

void Accessibility::applyTo(QWidget* widget) const {
    if (identifier) widget->setObjectName(*identifier);
    if (label) widget->setAccessibleName(*label);
    if (hint) widget->setAccessibleDescription(*hint);
    if (help) widget->setToolTip(*help);
}

}  // namespace morrowlake
