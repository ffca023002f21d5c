#include "App/UI/MenuBar/PeriodHeader.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"

namespace morrowlake {

StepButton::StepButton(std::string symbol, const QString& label, bool isEnabled, std::function<void()> action,
                       QWidget* parent)
    : FlatButton(parent), symbol_(std::move(symbol)), label_(label) {
    setEnabled(isEnabled);
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(frame);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

double StepButton::fillOpacity(bool isHovering, bool isEnabled) { return isHovering && isEnabled ? hoverFill.opacity : 0; }

Appearance::Label StepButton::symbolColour(bool isEnabled) {
    return isEnabled ? Appearance::Label::secondary : Appearance::Label::quaternary;
}

void StepButton::enterEvent(QEnterEvent*) {
    isHovering_ = true;
    update();
}

void StepButton::leaveEvent(QEvent*) {
    isHovering_ = false;
    update();
}

void StepButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double opacity = fillOpacity(isHovering_, isEnabled());
    if (opacity > 0) {
        const GlanceFill fill{hoverFill.colour, opacity};
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill.resolved(Theme::of(this)));
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    const QRectF symbol(QPointF((width() - symbolSize) / 2.0, (height() - symbolSize) / 2.0), QSizeF(symbolSize, symbolSize));
    SymbolIcon::paint(painter, symbol, symbol_, Appearance::label(symbolColour(isEnabled())));
}

namespace {

// The title and the active time on one baseline; clicking anywhere on it opens the period.
class PeriodTitleButton : public FlatButton {
public:
    PeriodTitleButton(const QString& title, int64_t minutes, QWidget* parent)
        : FlatButton(parent), title_(title), minutes_(PeriodHeader::minutesText(minutes)) {
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF titleMetrics(PeriodHeader::titleFont());
        const QFontMetricsF minutesMetrics(PeriodHeader::minutesFont());
        const qreal width = titleMetrics.horizontalAdvance(title_) + PeriodHeader::spacing +
                            minutesMetrics.horizontalAdvance(minutes_);
        const qreal height = std::max(titleMetrics.height(), minutesMetrics.height());
        return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF titleMetrics(PeriodHeader::titleFont());
        const QFontMetricsF minutesMetrics(PeriodHeader::minutesFont());
        const qreal ascent = std::max(titleMetrics.ascent(), minutesMetrics.ascent());
        const qreal descent = std::max(titleMetrics.descent(), minutesMetrics.descent());
        const qreal baseline = (height() - ascent - descent) / 2 + ascent;
        painter.setFont(PeriodHeader::titleFont());
        painter.setPen(Appearance::label(Appearance::Label::primary));
        painter.drawText(QPointF(0, baseline), title_);
        painter.setFont(PeriodHeader::minutesFont());
        painter.setPen(Appearance::label(Appearance::Label::secondary));
        painter.drawText(QPointF(titleMetrics.horizontalAdvance(title_) + PeriodHeader::spacing, baseline), minutes_);
    }

private:
    QString title_;
    QString minutes_;
};

}  // namespace

PeriodHeader::PeriodHeader(const QString& title, int64_t minutes, PopoverGlance::Stepping stepping,
                           const QString& latest, std::function<void(int)> onStep, std::function<void()> onLatest,
                           std::function<void()> action, QWidget* parent)
    : QWidget(parent), titleButton_(new PeriodTitleButton(title, minutes, this)) {
    titleButton_->setAccessibleName(accessibilityLabel(title, minutes));
    titleButton_->setAccessibleDescription(QString::fromLatin1(hint));
    connect(titleButton_, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    const std::array<QString, 3> labels = stepLabels(latest);
    auto step = [onStep](int by) {
        return [onStep, by] {
            if (onStep) onStep(by);
        };
    };
    steps_[0] = new StepButton("chevron.left", labels[0], stepping.canGoBack, step(-1), this);
    steps_[1] = new StepButton("chevron.right", labels[1], stepping.canGoForward, step(+1), this);
    steps_[2] = new StepButton("chevron.right.2", labels[2], stepping.canGoForward, [onLatest = std::move(onLatest)] {
        if (onLatest) onLatest();
    }, this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    layout->addWidget(titleButton_, 0, Qt::AlignVCenter);
    layout->addSpacing(minimumSpacer - static_cast<int>(spacing));
    layout->addStretch(1);
    for (StepButton* button : steps_) layout->addWidget(button, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString PeriodHeader::unit(const QString& latest) {
    return latest == QStringLiteral("today") ? QStringLiteral("day") : latest.mid(5);
}

std::array<QString, 3> PeriodHeader::stepLabels(const QString& latest) {
    const QString name = unit(latest);
    return {QStringLiteral("Previous ") + name, QStringLiteral("Next ") + name, QStringLiteral("Back to ") + latest};
}

QString PeriodHeader::minutesText(int64_t minutes) {
    return QStringLiteral("· ") + QString::fromStdString(ActiveTimeFormatting::compact(minutes));
}

QString PeriodHeader::accessibilityLabel(const QString& title, int64_t minutes) {
    return title + QStringLiteral(", ") + QString::fromStdString(ActiveTimeFormatting::spoken(minutes));
}

QFont PeriodHeader::titleFont() {
    QFont font = TextStyle::font(TextStyle::callout);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont PeriodHeader::minutesFont() { return TextStyle::font(TextStyle::callout, TextStyle::Variant::monospacedDigits); }

}  // namespace morrowlake
