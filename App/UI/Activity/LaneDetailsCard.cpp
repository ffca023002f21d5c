#include "App/UI/Activity/LaneDetailsCard.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Features/Activity/ActivityPageState.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Design/Typography.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

WrapLabel* text(const std::string& content, TextStyle::Name style, std::optional<Appearance::Label> colour,
                bool selectable, QWidget* parent, TextStyle::Variant variant = TextStyle::Variant::standard) {
    auto* label = new WrapLabel(fromStd(content), parent);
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

AdaptiveColumns::AdaptiveColumns(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveColumns::add(QWidget* item) {
    item->setParent(this);
    items_.push_back(item);
    updateGeometry();
}

int AdaptiveColumns::columns(int width) { return std::max(1, (width + columnSpacing) / (minimumColumn + columnSpacing)); }

int AdaptiveColumns::columnWidth(int width) {
    const int count = columns(width);
    return std::max(0, (width - columnSpacing * (count - 1)) / count);
}

int AdaptiveColumns::heightForWidth(int width) const {
    if (items_.empty()) return 0;
    const int perRow = columns(width);
    const int itemWidth = columnWidth(width);
    int height = 0;
    for (std::size_t start = 0; start < items_.size(); start += static_cast<std::size_t>(perRow)) {
        int rowHeight = 0;
        for (std::size_t index = start; index < std::min(items_.size(), start + perRow); ++index) {
            QWidget* item = items_[index];
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(itemWidth)
                                                                        : item->sizeHint().height());
        }
        height += rowHeight + (start > 0 ? rowSpacing : 0);
    }
    return height;
}

QSize AdaptiveColumns::sizeHint() const {
    const int count = static_cast<int>(std::max<std::size_t>(items_.size(), 1));
    const int width = minimumColumn * count + columnSpacing * (count - 1);
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveColumns::minimumSizeHint() const { return QSize(minimumColumn, heightForWidth(minimumColumn)); }

void AdaptiveColumns::resizeEvent(QResizeEvent*) {
    if (items_.empty()) return;
    const int perRow = columns(width());
    const int itemWidth = columnWidth(width());
    int top = 0;
    for (std::size_t start = 0; start < items_.size(); start += static_cast<std::size_t>(perRow)) {
        int rowHeight = 0;
        const std::size_t end = std::min(items_.size(), start + perRow);
        for (std::size_t index = start; index < end; ++index) {
            QWidget* item = items_[index];
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(itemWidth)
                                                                        : item->sizeHint().height());
        }
        for (std::size_t index = start; index < end; ++index)
            items_[index]->setGeometry(static_cast<int>(index - start) * (itemWidth + columnSpacing), top, itemWidth,
                                       rowHeight);
        top += rowHeight + rowSpacing;
    }
}

// The card.

LaneDetailsCard::LaneDetailsCard(LaneDetailsContent content, ActivityPageState& page, QWidget* parent)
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

    auto* figures = new AdaptiveColumns(this);
    for (const LaneDetailsContent::Figure& figure : content_.figures) {
        WrapLabel* item = text(figure.text, TextStyle::callout, std::nullopt, false, figures,
                               TextStyle::Variant::monospacedDigits);
        if (figure.isBold) {
            QFont bold = item->font();
            bold.setWeight(QFont::Bold);
            item->setFont(bold);
        }
        figures->add(item);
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
        disclosure->setText(fromStd(*content_.includesTitle));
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
