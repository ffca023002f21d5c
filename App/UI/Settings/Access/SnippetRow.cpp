#include "App/UI/Settings/Access/SnippetRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/Pasteboard.hpp"
#include "App/UI/Settings/Access/AccessSettingsPane.hpp"
#include "App/UI/Settings/Access/CodeBlock.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"

namespace morrowlake {

SnippetRow::SnippetRow(AccessSnippet snippet, CopiedBinding copied, QWidget* parent)
    : QWidget(parent), snippet(std::move(snippet)), copied_(std::move(copied)) {
    const QString title = QString::fromStdString(this->snippet.title);
    setObjectName(QString::fromStdString("snippet-" + this->snippet.id));
    setAccessibleName(title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 4, 0, 4);
    stack->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Typography::rowTitle());
    top->addWidget(heading, 0, Qt::AlignBaseline);
    top->addStretch(1);
    top->addSpacing(8);
    button_ = AccessSettingsPane::smallButton("Copy", "Copy the " + title + " configuration", this);
    top->addWidget(button_, 0, Qt::AlignBaseline);
    stack->addLayout(top);

    stack->addWidget(new SettingsFootnote(QString::fromStdString(this->snippet.where), this));
    stack->addWidget(new CodeBlock(QString::fromStdString(this->snippet.text), this));

    connect(button_, &QPushButton::clicked, this, [this] {
        Pasteboard::copy(QString::fromStdString(this->snippet.text));
        copied_.set(this->snippet.id);
    });
    refresh();
}

void SnippetRow::refresh() {
    button_->setText(copied_.get() == std::optional<std::string>(snippet.id) ? "Copied" : "Copy");
}

}  // namespace morrowlake
