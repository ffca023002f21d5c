#include "App/UI/MenuBar/PopoverDivider.hpp"

#include <QPainter>

#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

PopoverDivider::PopoverDivider(qreal opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopoverDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = Appearance::label(Appearance::Label::quaternary);
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity_));
    painter.fillRect(rect(), colour);
}

}  // namespace morrowlake
