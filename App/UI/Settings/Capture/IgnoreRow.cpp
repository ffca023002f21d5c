#include "App/UI/Settings/Capture/IgnoreRow.hpp"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

MiddleElidedLabel::MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QString::fromUtf8("…")) * 3, fontMetrics().height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

std::vector<IgnoreRow*> ignoreRows(const QWidget* box) {
    const QList<IgnoreRow*> found = box->findChildren<IgnoreRow*>(QString(), Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

void removeIgnoreRows(QWidget* box) {
    for (IgnoreRow* row : ignoreRows(box)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
}

QVBoxLayout* ignoreStack(QWidget* box, int spacing) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

IgnoreListBody::IgnoreListBody() : content(new QWidget), stack(ignoreStack(content, 8)), rows(new QWidget(content)) {
    rowsLayout = ignoreStack(rows, 8);
    stack->addWidget(rows);
}

IgnoreDisclosure* IgnoreListBody::disclose(QWidget* list, const QString& title, const QString& hint) const {
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* disclosure = new IgnoreDisclosure(title, hint, content, list);
    layout->addWidget(disclosure);
    return disclosure;
}

IgnoreRowIcon::IgnoreRowIcon(const QIcon& icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(16, 16); }

void IgnoreRowIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    icon_.paint(&painter, rect());
}

IgnoreRow::IgnoreRow(const QString& title, const std::optional<QString>& subtitle, bool isDefault,
                     const QString& removeLabel, std::function<void()> onRemove, QWidget* leading, QWidget* parent)
    : QWidget(parent), leading_(leading) {
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (leading_) {
        leading_->setParent(this);
        row->addWidget(leading_, 0, Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    title_ = new MiddleElidedLabel(title, this);
    title_->setFont(Typography::rowTitle());
    texts->addWidget(title_);
    if (subtitle && !subtitle->isEmpty()) {
        subtitle_ = new MiddleElidedLabel(*subtitle, this);
        subtitle_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
        foregroundStyle(subtitle_, Appearance::Label::secondary);
        texts->addWidget(subtitle_);
    }
    row->addLayout(texts, 1);
    row->addSpacing(12);

    if (isDefault) {
        builtIn_ = new QLabel("built-in", this);
        builtIn_->setFont(Typography::caption());
        foregroundStyle(builtIn_, Appearance::Label::secondary);
        row->addWidget(builtIn_, 0, Qt::AlignVCenter);
    }
    remove_ = new QPushButton("Remove", this);
    remove_->setAccessibleName(removeLabel);
    remove_->setFont(Typography::caption());
    remove_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    connect(remove_, &QPushButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove) onRemove();
    });
}

std::optional<QString> IgnoreRow::subtitle() const {
    if (!subtitle_) return std::nullopt;
    return subtitle_->text();
}

}  // namespace morrowlake
