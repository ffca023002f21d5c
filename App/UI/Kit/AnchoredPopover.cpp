#include "App/UI/Kit/AnchoredPopover.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace morrowlake {

AnchoredPopover::AnchoredPopover(QWidget* window, QWidget* content, Material material)
    : QWidget(window, Qt::Popup | Qt::FramelessWindowHint),
      content_(content),
      material_(material),
      translucent_(MaterialPainter::windowsCanBeTranslucent()) {
    if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(translucent_ ? MaterialPainter::shadowMargins(material_) : QMargins());
    layout->addWidget(content);
}

QRect AnchoredPopover::placement(QSize size, const QRect& anchor, const QRect& screen, int spacing) {
    const int width = size.width();
    const int height = size.height();
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    const int below = anchor.y() + anchor.height() + spacing;
    const int above = anchor.y() - spacing - height;
    int y = below;
    if (below + height > screenBottom) {
        if (above >= screen.y()) {
            y = above;
        } else if (anchor.y() - screen.y() > screenBottom - (anchor.y() + anchor.height())) {
            y = above;
        }
    }
    int x = anchor.x() + (anchor.width() - width) / 2;
    x = std::max(screen.x(), std::min(x, screenRight - width));
    y = std::max(screen.y(), std::min(y, screenBottom - height));
    return QRect(x, y, width, height);
}

void AnchoredPopover::showAgainst(const QRect& anchor) {
    adjustSize();
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // The panel, not its shadow, is what meets the anchor and the screen's edges.
    QMargins margins = layout()->contentsMargins();
    QSize panel = size().shrunkBy(margins);
    QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), panel);
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        area = placementArea(panel, owner->geometry(), area);
    QRect placed = placement(panel, anchor, area);
    setGeometry(placed.marginsAdded(margins));
    show();
    raise();
    // Keys go to what it shows: its shortcuts (Return, Escape) answer at once.
    content_->setFocus(Qt::PopupFocusReason);
}

QRect AnchoredPopover::placementArea(QSize size, const QRect& window, const QRect& screen) {
    const QRect inside = screen.intersected(window);
    return inside.width() >= size.width() && inside.height() >= size.height() ? inside : screen;
}

void AnchoredPopover::showAgainst(const QWidget* view) {
    showAgainst(QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
}

std::vector<AnchoredPopover*> AnchoredPopover::visiblePopups(const QWidget* window) {
    std::vector<AnchoredPopover*> result;
    for (AnchoredPopover* popover : window->findChildren<AnchoredPopover*>()) {
        if (popover->isVisible()) result.push_back(popover);
    }
    return result;
}

QRect AnchoredPopover::panelRect() const { return rect().marginsRemoved(layout()->contentsMargins()); }

void AnchoredPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Material opaque = material_;
    opaque.opaque = true;
    MaterialPainter::paint(painter, panelRect(), opaque, translucent_);
}

void AnchoredPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

void AnchoredPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace morrowlake
