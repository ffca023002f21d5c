#include "App/UI/Activity/FilledPanel.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

FilledPanel::FilledPanel(Appearance::Label colour, double opacity, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), colour_(colour), opacity_(opacity), cornerRadius_(cornerRadius) {
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
}

QColor FilledPanel::fill() const {
    QColor colour = Appearance::label(colour_);
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity_));
    return colour;
}

void FilledPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(path, fill());
}

QLabel* activityText(const QString& text, TextStyle::Name style, Appearance::Label colour, bool wraps,
                     QWidget* parent) {
    QLabel* label = wraps ? new WrapLabel(text, parent) : new QLabel(parent);
    if (!wraps) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    label->setFont(TextStyle::font(style));
    foregroundStyle(label, colour);
    return label;
}

QLabel* activityText(const std::string& text, TextStyle::Name style, Appearance::Label colour, bool wraps,
                     QWidget* parent) {
    return activityText(QString::fromStdString(text), style, colour, wraps, parent);
}

}  // namespace morrowlake
