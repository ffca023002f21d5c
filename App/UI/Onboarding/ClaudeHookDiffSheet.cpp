#include "App/UI/Onboarding/ClaudeHookDiffSheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/UI/Design/Typography.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

namespace {

constexpr int sheetWidth = 580;
constexpr int diffHeight = 300;
constexpr int diffInset = 12;

// The diff's well: a rounded rectangle of the text colour at 5 %.
class DiffWell : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Appearance::text();
        fill.setAlphaF(0.05f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, fill);
    }
};

}  // namespace

ClaudeHookDiffSheet::ClaudeHookDiffSheet(ClaudeHookChange change, std::function<void()> onInstall,
                                         std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent), change(std::move(change)), onInstall_(std::move(onInstall)), onSkip_(std::move(onSkip)) {
    Accessibility{"claude-hook-review", "Review the change to the Claude Code settings", {}, {}}.applyTo(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title = new QLabel("Morrowlake wants to change this file", this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::sectionTitle());
    header->addWidget(title);
    path_ = new QLabel(QString::fromStdString(this->change.settingsURL.string()), this);
    path_->setTextFormat(Qt::PlainText);
    path_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    foregroundStyle(path_, Appearance::Label::secondary);
    header->addWidget(path_);
    layout->addLayout(header);

    auto* well = new DiffWell(this);
    well->setFixedHeight(diffHeight);
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(diffInset, diffInset, diffInset, diffInset);
    diff_ = new QPlainTextEdit(well);
    diff_->setReadOnly(true);
    diff_->setLineWrapMode(QPlainTextEdit::NoWrap);
    diff_->setFrameShape(QFrame::NoFrame);
    diff_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    diff_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    diff_->viewport()->setAutoFillBackground(false);
    diff_->setStyleSheet("QPlainTextEdit { background: transparent; }");
    diff_->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    diff_->setPlainText(QString::fromStdString(this->change.diff.empty() ? std::string(noChange) : this->change.diff));
    diff_->setAccessibleName("The exact change to " +
                             QString::fromStdString(this->change.settingsURL.filename().string()));
    wellLayout->addWidget(diff_);
    layout->addWidget(well);

    note_ = new WrapLabel(QString::fromStdString(OnboardingSteps::claudeHookChangeNote(this->change.createsFile)), this);
    note_->setFont(Typography::caption());
    foregroundStyle(note_, Appearance::Label::secondary);
    layout->addWidget(note_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    skip_ = new QPushButton("Skip", this);
    skip_->setAutoDefault(false);
    Accessibility{"claude-hook-skip", "Do not change the file", {}, {}}.applyTo(skip_);
    install_ = new QPushButton("Install hook", this);
    install_->setDefault(true);
    install_->setEnabled(!this->change.isNoop());
    Accessibility{"claude-hook-install", "Write this change to the Claude Code settings", {}, {}}.applyTo(install_);
    buttons->addWidget(skip_);
    buttons->addWidget(install_);
    layout->addLayout(buttons);

    // The content never changes: as tall as the note wraps at the sheet's width, so the host
    // fits the dialog to it.
    setFixedSize(sheetWidth, layout->heightForWidth(sheetWidth));

    connect(skip_, &QPushButton::clicked, this, [this] { finish(onSkip_); });
    connect(install_, &QPushButton::clicked, this, [this] { finish(onInstall_); });
}

void ClaudeHookDiffSheet::finish(const std::function<void()>& action) {
    // The dismiss is read first: the action may be what takes this sheet away.
    const Dismiss dismiss = ViewEnvironment::value(this, Dismiss{});
    if (action) action();
    dismiss();
}

}  // namespace morrowlake
