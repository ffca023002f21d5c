#include "App/UI/Onboarding/ClaudeHookDiffSheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "App/UI/Kit/ProminentButton.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/MaterialPainter.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

using namespace OnboardingLook;

ClaudeHookDiffSheet::ClaudeHookDiffSheet(ClaudeHookChange change, std::function<void()> onInstall,
                                         std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent), change(std::move(change)), onInstall(std::move(onInstall)), onSkip(std::move(onSkip)) {
    Accessibility{"claude-hook-diff-sheet", "Review the change to the Claude Code settings", {}, {}}.applyTo(this);
    setFixedWidth(sheetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* header = new QVBoxLayout;
    tighten(header, 4);
    auto* title = new QLabel("Morrowlake wants to change this file", this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::sectionTitle());
    header->addWidget(title);
    const QString file = QString::fromStdString(this->change.settingsURL.string());
    path_ = text(file, TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced), Appearance::Label::secondary,
                 this);
    path_->setObjectName("claude-hook-settings-path");
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(path_);
    layout->addLayout(header);

    // The rounded card behind the text; the text scrolls both ways inside it.
    auto* card = new OnboardingCard(this);
    auto* inside = new QVBoxLayout(card);
    tighten(inside, 0);
    diff_ = new QPlainTextEdit(card);
    diff_->setObjectName("claude-hook-diff");
    diff_->setReadOnly(true);
    diff_->setLineWrapMode(QPlainTextEdit::NoWrap);
    diff_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    diff_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    diff_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    diff_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    diff_->setFrameShape(QFrame::NoFrame);
    diff_->document()->setDocumentMargin(12);
    MaterialPainter::showThrough(diff_);
    diff_->setPlainText(this->change.diff.empty() ? QString(noChangeText) : QString::fromStdString(this->change.diff));
    diff_->setAccessibleName(
        QString::fromStdString("The exact change to " + this->change.settingsURL.filename().string()));
    inside->addWidget(diff_);
    card->setFixedHeight(diffHeight);
    layout->addWidget(card);

    note_ = text(qtText(OnboardingSteps::claudeHookChangeNote(this->change.createsFile)), Typography::caption(),
                 Appearance::Label::secondary, this);
    note_->setObjectName("claude-hook-change-note");
    layout->addWidget(note_);

    auto* buttons = new QHBoxLayout;
    tighten(buttons, 8);
    buttons->addStretch(1);
    skip_ = button("Skip", this);
    Accessibility{"claude-hook-skip", "Do not change the file", {}, {}}.applyTo(skip_);
    buttons->addWidget(skip_);
    install_ = new ProminentButton("Install hook", this);
    Accessibility{"claude-hook-install", "Write this change to the Claude Code settings", {}, {}}.applyTo(install_);
    // Writing would change nothing.
    install_->setEnabled(!this->change.isNoop());
    buttons->addWidget(install_);
    layout->addLayout(buttons);

    connect(skip_, &QPushButton::clicked, this, &ClaudeHookDiffSheet::skip);
    connect(install_, &QPushButton::clicked, this, &ClaudeHookDiffSheet::install);
    // Its width is fixed, so its height is too: the dialog around it would otherwise size itself
    // from wrapping texts not yet laid out, which ask for the height of a narrow column.
    setFixedHeight(heightForWidth(sheetWidth));

    // Escape is Skip here, and goes no further: the sheet below keeps it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ClaudeHookDiffSheet::skip);
}

void ClaudeHookDiffSheet::install() {
    if (!install_->isEnabled()) return;
    // The action may replace this review; the presenter's dismiss leaves a newer one standing.
    const Dismiss close = ViewEnvironment::value<Dismiss>(this, {});
    if (onInstall) onInstall();
    close();
}

void ClaudeHookDiffSheet::skip() {
    const Dismiss close = ViewEnvironment::value<Dismiss>(this, {});
    if (onSkip) onSkip();
    close();
}

}  // namespace morrowlake
