#include "App/UI/Activity/ActivityMetricsView.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Support/HoverDetails.hpp"

namespace morrowlake {

MetricValueLabel::MetricValueLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void MetricValueLabel::setText(const QString& text) {
    if (text == text_) return;
    const QSize before = sizeHint();
    text_ = text;
    if (sizeHint() != before) updateGeometry();
    update();
}

QFont MetricValueLabel::valueFont() {
    return TextStyle::system(pixelSize, QFont::DemiBold, TextStyle::Variant::monospacedDigits);
}

qreal MetricValueLabel::scale(const QString& text, qreal width) {
    const qreal natural = QFontMetricsF(valueFont()).horizontalAdvance(text);
    if (natural <= width || natural <= 0) return 1;
    return std::max(minimumScale, width / natural);
}

QString MetricValueLabel::shown(const QString& text, qreal width) {
    const qreal atScale = scale(text, width);
    return QFontMetricsF(valueFont()).elidedText(text, Qt::ElideRight, width / atScale);
}

QSize MetricValueLabel::sizeHint() const {
    const QFontMetricsF metrics(valueFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))), static_cast<int>(std::ceil(metrics.height()))};
}

QSize MetricValueLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void MetricValueLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal atScale = scale(text_, width());
    const QFontMetricsF metrics(valueFont());
    painter.setFont(valueFont());
    painter.setPen(Appearance::label(Appearance::Label::primary));
    // Shrunk about the leading edge and the vertical middle of the line.
    painter.translate(0, height() / 2.0);
    painter.scale(atScale, atScale);
    painter.drawText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2), shown(text_, width()));
}

ActivityMetricsView::ActivityMetricsView(const ActivityTimeline::Totals& totals, const QString& period, QWidget* parent)
    : FilledPanel(Appearance::Label::primary, 0.035, 12, parent), metrics_{totals, period.toStdString()} {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    for (const ActivityMetrics::Tile& tile : metrics_.tiles()) {
        QWidget* view = metric(tile);
        tiles_.push_back(view);
        row->addWidget(view, 1, Qt::AlignTop);
    }
    stack->addLayout(row);
    stack->addWidget(activityText(QString::fromUtf8(ActivityMetrics::overlapNote.data(),
                                                    static_cast<qsizetype>(ActivityMetrics::overlapNote.size())),
                                  TextStyle::callout, Appearance::Label::secondary, true, this));

    toggle_ = new QToolButton(this);
    toggle_->setObjectName(QString::fromLatin1(ActivityMetrics::definitionsIdentifier.data(),
                                               static_cast<qsizetype>(ActivityMetrics::definitionsIdentifier.size())));
    toggle_->setText(QString::fromUtf8(ActivityMetrics::definitionsTitle.data(),
                                       static_cast<qsizetype>(ActivityMetrics::definitionsTitle.size())));
    toggle_->setFont(TextStyle::font(TextStyle::callout));
    toggle_->setCheckable(true);
    toggle_->setChecked(false);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setStyleSheet("QToolButton { border: none; padding: 0; }");
    foregroundStyle(toggle_, Appearance::Label::primary);
    stack->addWidget(toggle_, 0, Qt::AlignLeading);

    definitions_ = new QWidget(this);
    auto* lines = new QVBoxLayout(definitions_);
    lines->setContentsMargins(0, 8, 0, 0);
    lines->setSpacing(8);
    for (const ActivityMetrics::Definition& entry : ActivityMetrics::definitions()) lines->addWidget(definition(entry));
    definitions_->setVisible(false);
    stack->addWidget(definitions_);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        toggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        definitions_->setVisible(open);
    });
}

QWidget* ActivityMetricsView::metric(const ActivityMetrics::Tile& tile) {
    auto* view = new QWidget(this);
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    TileParts& parts = parts_.emplace_back();
    parts.title = activityText(tile.title, TextStyle::callout, Appearance::Label::secondary, false, view);
    parts.value = new MetricValueLabel(QString::fromStdString(tile.value), view);
    parts.detail = activityText(tile.detail, TextStyle::caption, Appearance::Label::secondary, true, view);
    stack->addWidget(parts.title);
    stack->addWidget(parts.value);
    stack->addWidget(parts.detail);
    // Equal shares of the row, whatever the texts' own widths.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    view->setSizePolicy(policy);
    describe(view, tile);
    return view;
}

void ActivityMetricsView::describe(QWidget* view, const ActivityMetrics::Tile& tile) {
    view->setAccessibleName(QString::fromStdString(tile.title + ", " + tile.value + ", " + tile.detail));
    hoverDetails(view, QString::fromStdString(tile.hoverText));
}

void ActivityMetricsView::setTotals(const ActivityTimeline::Totals& totals, const QString& period) {
    ActivityMetrics next{totals, period.toStdString()};
    if (next.totals == metrics_.totals && next.period == metrics_.period) return;
    const std::vector<ActivityMetrics::Tile> before = metrics_.tiles();
    metrics_ = std::move(next);
    const std::vector<ActivityMetrics::Tile> tiles = metrics_.tiles();
    // The four tiles are the same four whatever the numbers.
    for (size_t index = 0; index < tiles.size() && index < parts_.size(); ++index) {
        const ActivityMetrics::Tile& tile = tiles[index];
        if (index < before.size() && before[index] == tile) continue;
        const TileParts& parts = parts_[index];
        parts.title->setText(QString::fromStdString(tile.title));
        parts.value->setText(QString::fromStdString(tile.value));
        parts.detail->setText(QString::fromStdString(tile.detail));
        describe(tiles_[index], tile);
    }
}

QLabel* ActivityMetricsView::definition(const ActivityMetrics::Definition& definition) {
    // Our own texts, escaped all the same: the term bold, the explanation regular.
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(QStringLiteral("<b>%1: </b>%2")
                       .arg(QString::fromStdString(definition.term).toHtmlEscaped(),
                            QString::fromStdString(definition.explanation).toHtmlEscaped()));
    label->setFont(TextStyle::font(TextStyle::callout));
    foregroundStyle(label, Appearance::Label::primary);
    return label;
}

}  // namespace morrowlake
