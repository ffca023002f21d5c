#include "App/UI/Design/PlaceIcon.hpp"

#include <QPainter>

#include <cmath>

#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"

namespace morrowlake {

PlaceIcon::PlaceIcon(PlaceKind kind, qreal size, QWidget* parent) : QWidget(parent), kind_(kind), size_(size) {
    hideFromAccessibility(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // As wide as its frame; as tall as its row makes it.
    setFixedWidth(static_cast<int>(std::ceil(frameWidth(size_))));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void PlaceIcon::setKind(PlaceKind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    update();
}

Appearance::Label PlaceIcon::style(PlaceKind kind) {
    return kind.isNamed() ? Appearance::Label::secondary : Appearance::Label::tertiary;
}

void PlaceIcon::paint(QPainter& painter, const QRectF& frame, PlaceKind kind, qreal size) {
    QRectF symbol(0, 0, size, size);
    symbol.moveCenter(frame.center());
    SymbolIcon::paint(painter, symbol, kind.symbol(), Appearance::label(style(kind)));
}

QSize PlaceIcon::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(frameWidth(size_))), static_cast<int>(std::ceil(size_)));
}

void PlaceIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), kind_, size_);
}

}  // namespace morrowlake
