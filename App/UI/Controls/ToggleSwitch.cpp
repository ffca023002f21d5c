#include "App/UI/Controls/ToggleSwitch.hpp"

#include <QEvent>
#include <QPainter>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

namespace {
// A disabled switch, knob and all, fades into its background, so "off" and "can't be changed"
// never look alike.
constexpr qreal disabledOpacity = 0.4;
}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(false);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void ToggleSwitch::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void ToggleSwitch::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(disabledOpacity);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = on_ ? Theme::of(this).accent.sRGB() : Appearance::label(Appearance::Label::quaternary);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 3;
    const qreal x = on_ ? track.right() - 1.5 - knob : track.left() + 1.5;
    // A hairline keeps the white knob apart from a pale track.
    QColor edge = Appearance::text(ColorScheme::light);
    edge.setAlphaF(0.12f);
    painter.setPen(QPen(edge, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

}  // namespace morrowlake
