#include "App/UI/Glance/GlanceRow.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Support/HoverDetails.hpp"

namespace morrowlake {

GlanceRow::GlanceRow(const QString& name, const QString& value, std::optional<double> fraction, bool isMonospaced,
                     const std::optional<QString>& helpText, QWidget* parent)
    : QWidget(parent), name_(name), value_(value), fraction_(fraction), isMonospaced_(isMonospaced) {
    setAccessibleName(name + QStringLiteral(", ") + value);
    hoverDetails(this, hoverText(name, value, helpText));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GlanceRow::setContent(const QString& name, const QString& value, std::optional<double> fraction,
                           const std::optional<QString>& helpText) {
    const QSize before = sizeHint();
    name_ = name;
    value_ = value;
    fraction_ = fraction;
    setAccessibleName(name + QStringLiteral(", ") + value);
    hoverDetails(this, hoverText(name, value, helpText));
    if (sizeHint() != before) updateGeometry();
    update();
}

QFont GlanceRow::nameFont(bool isMonospaced) {
    return isMonospaced ? TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced) : TextStyle::font(TextStyle::callout);
}

QFont GlanceRow::valueFont() { return TextStyle::font(TextStyle::callout, TextStyle::Variant::monospacedDigits); }

QString GlanceRow::hoverText(const QString& name, const QString& value, const std::optional<QString>& helpText) {
    return helpText ? *helpText : name + QLatin1Char('\n') + value;
}

qreal GlanceRow::fillWidth(double fraction, qreal width) {
    const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return std::max(minimumFillWidth, width * share);
}

GlanceRow::Geometry GlanceRow::geometry(qreal width, const QString& name, const QString& value,
                                        std::optional<double> fraction, bool isMonospaced) {
    const QFontMetricsF nameMetrics(nameFont(isMonospaced));
    const QFontMetricsF valueMetrics(valueFont());
    const qreal ascent = std::max(nameMetrics.ascent(), valueMetrics.ascent());
    const qreal descent = std::max(nameMetrics.descent(), valueMetrics.descent());
    const qreal valueWidth = valueMetrics.horizontalAdvance(value);
    Geometry result;
    result.name = nameMetrics.elidedText(name, Qt::ElideMiddle, std::max<qreal>(0, width - valueWidth - minimumGap));
    result.nameOrigin = QPointF(0, ascent);
    result.valueOrigin = QPointF(std::max<qreal>(0, width - valueWidth), ascent);
    qreal height = std::ceil(ascent + descent);
    if (fraction) {
        const qreal top = height + spacing;
        result.track = QRectF(0, top, width, barHeight);
        result.fill = QRectF(0, top, fillWidth(*fraction, width), barHeight);
        height = top + barHeight;
    }
    result.size = QSizeF(width, height);
    return result;
}

QSize GlanceRow::sizeHint() const {
    const qreal width = QFontMetricsF(nameFont(isMonospaced_)).horizontalAdvance(name_) + minimumGap +
                        QFontMetricsF(valueFont()).horizontalAdvance(value_);
    const QSizeF size = geometry(width, name_, value_, fraction_, isMonospaced_).size;
    return QSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

QSize GlanceRow::minimumSizeHint() const {
    const qreal width = minimumGap + QFontMetricsF(valueFont()).horizontalAdvance(value_);
    return QSize(static_cast<int>(std::ceil(width)), sizeHint().height());
}

void GlanceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry parts = geometry(width(), name_, value_, fraction_, isMonospaced_);
    painter.setFont(nameFont(isMonospaced_));
    painter.setPen(Appearance::label(Appearance::Label::primary));
    painter.drawText(parts.nameOrigin, parts.name);
    painter.setFont(valueFont());
    painter.setPen(Appearance::label(Appearance::Label::secondary));
    painter.drawText(parts.valueOrigin, value_);
    if (!parts.track || !parts.fill) return;
    const Theme theme = Theme::of(this);
    painter.setPen(Qt::NoPen);
    const qreal radius = barHeight / 2;
    painter.setBrush(track.resolved(theme));
    painter.drawRoundedRect(*parts.track, radius, radius);
    painter.setBrush(fill.resolved(theme));
    painter.drawRoundedRect(*parts.fill, radius, radius);
}

}  // namespace morrowlake
