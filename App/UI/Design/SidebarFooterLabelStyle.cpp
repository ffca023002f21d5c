#include "App/UI/Design/SidebarFooterLabelStyle.hpp"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

QRectF SidebarFooterLabelStyle::iconRect(qreal baseline, qreal fontPixelSize, qreal capHeight) {
    QRectF square(0, 0, fontPixelSize, fontPixelSize);
    square.moveCenter(QPointF(iconWidth / 2.0, baseline - capHeight / 2));
    return square;
}

SidebarFooterLabel::SidebarFooterLabel(const QString& title, std::string symbol, QWidget* parent)
    : QWidget(parent), title_(new WrapLabel(title, this)), symbol_(std::move(symbol)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // From the top, so the first line's baseline is where the icon expects it.
    title_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(SidebarFooterLabelStyle::iconWidth + SidebarFooterLabelStyle::spacing, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString SidebarFooterLabel::title() const { return title_->text(); }

void SidebarFooterLabel::setTitle(const QString& title) {
    title_->setText(title);
    updateGeometry();
}

void SidebarFooterLabel::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

QRectF SidebarFooterLabel::iconRect() const {
    const QFont font = title_->font();
    const QFontMetricsF metrics(font);
    const qreal baseline = title_->geometry().top() + title_->contentsRect().top() + metrics.ascent();
    return SidebarFooterLabelStyle::iconRect(baseline, QFontInfo(font).pixelSize(), metrics.capHeight());
}

void SidebarFooterLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SymbolIcon::paint(painter, iconRect(), symbol_, palette().color(QPalette::WindowText));
}

}  // namespace morrowlake
