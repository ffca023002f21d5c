#include "App/UI/Kit/WrapLabel.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#include <climits>

namespace morrowlake {

namespace {
// Without a width from the layout yet, a long text is laid out at this width.
constexpr int preferredWidth = 320;
}  // namespace

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrapLabel::textSize(int width) const {
    QMargins margins = contentsMargins();
    int inner = std::max(1, width - margins.left() - margins.right() - 2 * margin());
    const QRect bounds = this->bounds(inner, Qt::TextWordWrap | int(alignment()));
    int height = text().isEmpty() ? 0 : bounds.height();
    return {bounds.width() + margins.left() + margins.right() + 2 * margin(),
            height + margins.top() + margins.bottom() + 2 * margin()};
}

QRect WrapLabel::bounds(int inner, int flags) const {
    if (flags != measuredFlags_ || font() != measuredFont_ || text() != measuredText_) {
        measuredText_ = text();
        measuredFont_ = font();
        measuredFlags_ = flags;
        measured_.fill({});
    }
    for (const Measured& kept : measured_)
        if (kept.inner == inner) return kept.bounds;
    Measured& next = measured_[nextMeasured_];
    nextMeasured_ = (nextMeasured_ + 1) % measured_.size();
    next = {inner, fontMetrics().boundingRect(QRect(0, 0, inner, INT_MAX), flags, text())};
    return next.bounds;
}

int WrapLabel::heightForWidth(int width) const { return textSize(width).height(); }

QSize WrapLabel::sizeHint() const {
    // As wide as the text unwrapped, up to the preferred width, and as tall as that needs.
    QSize oneLine = textSize(INT_MAX / 4);
    int width = std::min(oneLine.width(), preferredWidth);
    return {width, heightForWidth(width)};
}

QSize WrapLabel::minimumSizeHint() const {
    // Any width will do; the height follows it.
    int width = std::min(sizeHint().width(), fontMetrics().averageCharWidth() * 4);
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

void WrapLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) updateGeometry();
}

void WrapLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The metrics may change with no change of the font itself.
        measured_.fill({});
        updateGeometry();
    }
}

}  // namespace morrowlake
