#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Features/Settings/Capture/IgnoreListRules.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"

namespace morrowlake {

void showDisclosureChevron(QToolButton* toggle, bool expanded) {
    toggle->setIcon(SymbolIcon::icon(expanded ? "chevron.down" : "chevron.right",
                                     [] { return Appearance::label(Appearance::Label::secondary); }));
}

IgnoreDisclosure::IgnoreDisclosure(const QString& title, const QString& hint, QWidget* content, QWidget* parent)
    : QWidget(parent), title_(title) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QToolButton(this);
    toggle_->setText(title);
    toggle_->setAccessibleName(title);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setAutoRaise(true);
    toggle_->setIconSize(QSize(12, 12));
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    foregroundStyle(count_, Appearance::Label::secondary);
    labelRow->addWidget(toggle_);
    labelRow->addStretch(1);
    labelRow->addWidget(count_);
    layout->addLayout(labelRow);

    body_ = new QWidget(this);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(8);
    content->setParent(body_);
    stack->addWidget(content);
    stack->addWidget(new SettingsFootnote(hint, body_));
    layout->addWidget(body_);

    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!isExpanded_); });
    setCount(0);
    showExpanded();
}

void IgnoreDisclosure::setCount(int count) { count_->setText(QString::fromStdString(IgnoreListRules::countText(count))); }

void IgnoreDisclosure::setExpanded(bool expanded) {
    if (expanded == isExpanded_) {
        showExpanded();
        return;
    }
    isExpanded_ = expanded;
    showExpanded();
    Q_EMIT expandedChanged(expanded);
}

void IgnoreDisclosure::showExpanded() {
    showDisclosureChevron(toggle_, isExpanded_);
    body_->setVisible(isExpanded_);
}

}  // namespace morrowlake
