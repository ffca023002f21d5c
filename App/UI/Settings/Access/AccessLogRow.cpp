#include "App/UI/Settings/Access/AccessLogRow.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "App/Features/Settings/Access/AccessLogRowRules.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {

// One element: the row speaks for its parts.
QLabel* rowPart(const std::string& text, const QFont& font, QWidget* parent) {
    auto* label = plainLabel(qtText(text), font, std::nullopt, parent);
    label->setAccessibleName(QString());
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

}  // namespace

AccessLogRow::AccessLogRow(AccessLogEntry entry, QWidget* parent) : QWidget(parent), entry(std::move(entry)) {
    setAccessibleName(QString::fromStdString(AccessLogRowRules::accessibilityLabel(this->entry)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    time_ = rowPart(AccessLogRowRules::time(this->entry.ts), Typography::caption(), this);
    time_->setFixedWidth(104);
    foregroundStyle(time_, Appearance::Label::secondary);
    client_ = rowPart(this->entry.client, Typography::label(), this);
    client_->setFixedWidth(34);
    foregroundStyle(client_, Appearance::Label::secondary);
    action_ = rowPart(this->entry.action, TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced), this);
    action_->setWordWrap(false);
    rows_ = rowPart(AccessLogRowRules::rows(this->entry.rows), Typography::caption(), this);
    foregroundStyle(rows_, Appearance::Label::secondary);

    row->addWidget(time_, 0, Qt::AlignBaseline | Qt::AlignLeading);
    row->addWidget(client_, 0, Qt::AlignBaseline | Qt::AlignLeading);
    row->addWidget(action_, 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(rows_, 0, Qt::AlignBaseline);
}

}  // namespace morrowlake
