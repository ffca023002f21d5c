#include "App/UI/Design/IntensityLegend.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "Core/Calendar/IntensityRamp.hpp"

namespace morrowlake {

namespace {
const QString lessText = QStringLiteral("less");
const QString moreText = QStringLiteral("more");
}  // namespace

IntensityLegend::Geometry IntensityLegend::geometry(const QFontMetricsF& labelMetrics) {
    const qreal textHeight = labelMetrics.height();
    const qreal height = std::max(textHeight, swatchSide);
    const qreal textTop = (height - textHeight) / 2;
    const qreal swatchTop = (height - swatchSide) / 2;
    Geometry result;
    result.less = QRectF(0, textTop, labelMetrics.horizontalAdvance(lessText), textHeight);
    qreal x = result.less.right() + spacing;
    for (size_t step = 0; step < result.swatches.size(); ++step) {
        if (step > 0) x += swatchSpacing;
        result.swatches[step] = QRectF(x, swatchTop, swatchSide, swatchSide);
        x += swatchSide;
    }
    result.more = QRectF(x + spacing, textTop, labelMetrics.horizontalAdvance(moreText), textHeight);
    result.size = QSizeF(result.more.right(), height);
    return result;
}

IntensityLegend::IntensityLegend(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QString::fromUtf8(accessibilityLabel));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize IntensityLegend::sizeHint() const {
    QSizeF size = geometry(QFontMetricsF(Typography::label())).size;
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void IntensityLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont& font = Typography::label();
    const QFontMetricsF metrics(font);
    Geometry parts = geometry(metrics);
    // Centred in whatever height the layout gives.
    painter.translate(0, (height() - parts.size.height()) / 2);

    painter.setFont(font);
    painter.setPen(Appearance::label(Appearance::Label::tertiary));
    painter.drawText(QPointF(parts.less.left(), parts.less.top() + metrics.ascent()), lessText);
    painter.drawText(QPointF(parts.more.left(), parts.more.top() + metrics.ascent()), moreText);

    const QColor accent = Theme::of(this).accent.sRGB();
    painter.setPen(Qt::NoPen);
    for (size_t step = 0; step < parts.swatches.size(); ++step) {
        QColor fill = accent;
        fill.setAlphaF(static_cast<float>(IntensityRamp::opacity(static_cast<int>(step))));
        painter.setBrush(fill);
        painter.drawRoundedRect(parts.swatches[step], swatchRadius, swatchRadius);
    }
}

}  // namespace morrowlake
