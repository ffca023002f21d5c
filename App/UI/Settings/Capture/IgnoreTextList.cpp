#include "App/UI/Settings/Capture/IgnoreTextList.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Features/Settings/Capture/IgnoreListRules.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"

namespace morrowlake {

IgnoreTextList::IgnoreTextList(const QString& title, const QString& placeholder, const QString& hint,
                               std::vector<std::string> defaults, std::vector<std::string> values, OnAdd onAdd,
                               OnRemove onRemove, QWidget* parent)
    : QWidget(parent), defaults_(std::move(defaults)), onAdd_(std::move(onAdd)), onRemove_(std::move(onRemove)) {
    const IgnoreListBody body;
    QWidget* content = body.content;
    rowsBox_ = body.rows;
    rowsLayout_ = body.rowsLayout;

    auto* adding = new QHBoxLayout;
    adding->setSpacing(8);
    field_ = new QLineEdit(content);
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName("Add to " + title.toLower());
    add_ = new QPushButton("Add", content);
    add_->setAccessibleName("Add this entry to " + title.toLower());
    adding->addWidget(field_, 1);
    adding->addWidget(add_);
    body.stack->addLayout(adding);
    disclosure_ = body.disclose(this, title, hint);

    connect(field_, &QLineEdit::returnPressed, this, &IgnoreTextList::add);
    connect(add_, &QPushButton::clicked, this, &IgnoreTextList::add);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(IgnoreListRules::canAdd(text.toStdString())); });
    add_->setEnabled(false);
    values_ = std::move(values);
    showRows();
}

void IgnoreTextList::setValues(std::vector<std::string> values) {
    if (values == values_) return;
    values_ = std::move(values);
    showRows();
}

std::string IgnoreTextList::draft() const { return field_->text().toStdString(); }

bool IgnoreTextList::isExpanded() const { return disclosure_->isExpanded(); }

void IgnoreTextList::add() {
    std::optional<std::string> entry = IgnoreListRules::acceptedDraft(draft(), values_);
    if (!entry) return;
    field_->clear();
    if (onAdd_) onAdd_(*entry);
}

std::vector<IgnoreRow*> IgnoreTextList::rows() const {
    return ignoreRows(rowsBox_);
}

void IgnoreTextList::showRows() {
    removeIgnoreRows(rowsBox_);
    for (const std::string& value : values_) {
        const bool isDefault = std::find(defaults_.begin(), defaults_.end(), value) != defaults_.end();
        auto* row = new IgnoreRow(QString::fromStdString(value), std::nullopt, isDefault,
                                  QString::fromStdString(IgnoreListRules::removeLabel(value)),
                                  [this, value] {
                                      if (onRemove_) onRemove_(value);
                                  },
                                  nullptr, rowsBox_);
        rowsLayout_->addWidget(row);
    }
    rowsBox_->setVisible(!values_.empty());
    disclosure_->setCount(static_cast<int>(values_.size()));
}

}  // namespace morrowlake
