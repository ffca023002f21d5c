#include "App/UI/MenuBar/HoverHighlight.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

HoverHighlight::HoverHighlight(QWidget* view) : QObject(view), view_(view) {
    view->installEventFilter(this);
}

HoverHighlight* HoverHighlight::apply(QWidget* view) {
    if (HoverHighlight* existing = of(view)) return existing;
    return new HoverHighlight(view);
}

HoverHighlight* HoverHighlight::of(const QWidget* view) {
    return view ? view->findChild<HoverHighlight*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void HoverHighlight::paint(QPainter& painter, const QRectF& rect) const {
    if (!isHovering_) return;
    QColor fill = Appearance::label(Appearance::Label::primary);
    fill.setAlphaF(static_cast<float>(opacity));
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, fill);
    painter.restore();
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Enter: setHovering(true); break;
        // A row that goes away under the pointer is not hovered when it comes back.
        case QEvent::Leave:
        case QEvent::Hide: setHovering(false); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HoverHighlight::setHovering(bool value) {
    if (isHovering_ == value) return;
    isHovering_ = value;
    view_->update();
}

}  // namespace morrowlake
