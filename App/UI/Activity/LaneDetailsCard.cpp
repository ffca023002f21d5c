#include "App/UI/Activity/LaneDetailsCard.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Features/Activity/ActivityPageModel.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/AdaptiveGridLayout.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

namespace {


WrapLabel* text(const std::string& content, TextStyle::Name style, std::optional<Appearance::Label> colour,
                bool selectable, QWidget* parent, TextStyle::Variant variant = TextStyle::Variant::standard) {
    auto* label = new WrapLabel(qtText(content), parent);
    label->setFont(TextStyle::font(style, variant));
    if (colour) foregroundStyle(label, *colour);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// One entry of what a lane includes: its symbol and its selectable text.
QWidget* entryLabel(const LaneDetailsContent::Entry& entry, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QFont font = TextStyle::font(TextStyle::caption);
    const int side = QFontMetrics(font).height();
    layout->addWidget(new LaneSymbolView(entry.symbol, side, Appearance::Label::secondary, row), 0, Qt::AlignTop);
    layout->addWidget(text(entry.text, TextStyle::caption, Appearance::Label::secondary, true, row), 1);
    return row;
}

}  // namespace

// Symbols.

LaneSymbolView::LaneSymbolView(std::string symbol, int side, Appearance::Label colour, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), colour_(colour) {
    setFixedSize(side, side);
}

void LaneSymbolView::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    update();
}

void LaneSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolIcon::paint(painter, QRectF(rect()), symbol_, Appearance::label(colour_));
}

// Adaptive columns.


// The card.

LaneDetailsCard::LaneDetailsCard(LaneDetailsContent content, ActivityPageModel& page, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
    setObjectName(QString::fromUtf8(LaneDetailsContent::identifier));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);

    auto* headerLine = new QHBoxLayout();
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->addWidget(text(content_.title, TextStyle::headline, std::nullopt, true, this), 1, Qt::AlignVCenter);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setIcon(SymbolIcon::icon(LaneDetailsContent::closeSymbol,
                                    [] { return Appearance::label(Appearance::Label::secondary); }));
    close->setIconSize(QSize(12, 12));
    close->setFocusPolicy(Qt::TabFocus);
    close->setObjectName(QStringLiteral("activity-details-close"));
    close->setAccessibleName(QString::fromUtf8(LaneDetailsContent::closeLabel));
    connect(close, &QToolButton::clicked, this, [&page] { page.clearSelection(); });
    close_ = close;
    headerLine->addWidget(close, 0, Qt::AlignVCenter);
    layout->addLayout(headerLine);

    layout->addWidget(text(content_.span, TextStyle::callout, Appearance::Label::secondary, false, this));
    if (content_.historyNote) layout->addWidget(text(*content_.historyNote, TextStyle::callout, std::nullopt, false, this));

    auto* figures = new QWidget(this);
    auto* grid = new AdaptiveGridLayout(figureColumn, figureSpacing, figureSpacing, figures);
    for (const LaneDetailsContent::Figure& figure : content_.figures) {
        WrapLabel* item = text(figure.text, TextStyle::callout, std::nullopt, false, figures,
                               TextStyle::Variant::monospacedDigits);
        if (figure.isBold) {
            QFont bold = item->font();
            bold.setWeight(QFont::Bold);
            item->setFont(bold);
        }
        grid->addWidget(item);
    }
    layout->addWidget(figures);

    if (content_.fileChanges) layout->addWidget(text(*content_.fileChanges, TextStyle::callout, std::nullopt, false, this));

    entries_ = new QWidget(this);
    auto* entryLayout = new QVBoxLayout(entries_);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(entrySpacing);
    for (const LaneDetailsContent::Entry& entry : content_.entries) entryLayout->addWidget(entryLabel(entry, entries_));
    if (content_.includesTitle) {
        auto* disclosure = new QToolButton(this);
        disclosure->setAutoRaise(true);
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setText(qtText(*content_.includesTitle));
        disclosure->setFont(TextStyle::font(TextStyle::callout));
        const auto tint = [] { return Appearance::label(Appearance::Label::secondary); };
        disclosure->setIcon(SymbolIcon::icon("chevron.right", tint));
        disclosure->setIconSize(QSize(10, 10));
        entries_->setVisible(false);
        connect(disclosure, &QToolButton::clicked, this, [this, disclosure, tint] {
            const bool open = entries_->isHidden();
            entries_->setVisible(open);
            disclosure->setIcon(SymbolIcon::icon(open ? "chevron.down" : "chevron.right", tint));
        });
        disclosure_ = disclosure;
        layout->addWidget(disclosure, 0, Qt::AlignLeft);
        layout->addWidget(entries_);
        layout->addWidget(text(LaneDetailsContent::trackerNote, TextStyle::caption, Appearance::Label::secondary, false, this));
    } else {
        layout->addWidget(entries_);
    }

    if (content_.intervals) layout->addWidget(text(*content_.intervals, TextStyle::caption, Appearance::Label::secondary, true, this));
}

void LaneDetailsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::of(this).accent.sRGB();
    fill.setAlphaF(static_cast<float>(backgroundOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

}  // namespace morrowlake
