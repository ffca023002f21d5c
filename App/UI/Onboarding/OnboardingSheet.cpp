#include "App/UI/Onboarding/OnboardingSheet.hpp"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/ProminentButton.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/ClaudeHookDiffSheet.hpp"
#include "App/UI/Onboarding/OnboardingAccessibilityStep.hpp"
#include "App/UI/Onboarding/OnboardingAgentsStep.hpp"
#include "App/UI/Onboarding/OnboardingFoldersStep.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "App/UI/Onboarding/OnboardingStepIndicator.hpp"
#include "App/UI/Onboarding/OnboardingWelcomeStep.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

using namespace OnboardingLook;

OnboardingSheet::OnboardingSheet(OnboardingHost& host, std::shared_ptr<OnboardingModel> onboarding, QWidget* parent)
    : QWidget(parent), host(host), onboarding(std::move(onboarding)) {
    Accessibility{"onboarding-sheet", "Setting up Morrowlake", {}, {}}.applyTo(this);
    setFixedSize(sheetSize);
    auto* layout = new QVBoxLayout(this);
    tighten(layout, 0);

    header_ = new QWidget(this);
    header_->setObjectName("onboarding-header");
    auto* headerLines = new QVBoxLayout(header_);
    headerLines->setContentsMargins(32, 24, 32, 16);
    headerLines->setSpacing(8);
    indicator_ = new OnboardingStepIndicator(this->onboarding->progress(), header_);
    headerLines->addWidget(indicator_);
    title_ = new QLabel(header_);
    title_->setObjectName("onboarding-title");
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::sectionTitle());
    headerLines->addWidget(title_);
    subtitle_ = text({}, Typography::caption(), Appearance::Label::secondary, header_);
    subtitle_->setObjectName("onboarding-subtitle");
    headerLines->addWidget(subtitle_);
    layout->addWidget(header_);

    layout->addWidget(new OnboardingDivider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("onboarding-step-area");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stepHost_ = new QWidget;
    auto* stepLines = new QVBoxLayout(stepHost_);
    stepLines->setContentsMargins(32, 24, 32, 24);
    stepLines->setSpacing(0);
    stepLines->addStretch(1);
    scroll_->setWidget(stepHost_);
    // The sheet's material shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    stepHost_->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);

    errorRow_ = new QWidget(this);
    auto* errorLines = new QVBoxLayout(errorRow_);
    errorLines->setContentsMargins(32, 0, 32, 16);
    error_ = new MessageLine(MessageLine::Kind::error, TextStyle::font(TextStyle::callout), errorRow_);
    error_->setObjectName("onboarding-error");
    errorLines->addWidget(error_);
    layout->addWidget(errorRow_);

    layout->addWidget(new OnboardingDivider(this));

    footer_ = new QWidget(this);
    footer_->setObjectName("onboarding-footer");
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(32, 16, 32, 16);
    row->setSpacing(12);
    back_ = button("Back", footer_);
    Accessibility{{}, "Go back one step", {}, {}}.applyTo(back_);
    // Command + Left Arrow on the other desktop. Not the button's own shortcut, whose click
    // lands only after its press animation; this one is off whenever the button is.
    auto* backKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), back_);
    connect(backKey, &QShortcut::activated, back_, &QPushButton::click);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    skip_ = linkButton("Skip", footer_);
    skip_->setObjectName("onboarding-skip");
    row->addWidget(skip_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    close_ = button("Close", footer_);
    Accessibility{"onboarding-close", "Close setup without finishing", {}, {}}.applyTo(close_);
    row->addWidget(close_, 0, Qt::AlignVCenter);
    primary_ = new ProminentButton({}, footer_);
    primary_->setObjectName("onboarding-next");
    row->addWidget(primary_, 0, Qt::AlignVCenter);
    layout->addWidget(footer_);

    OnboardingModel* session = this->onboarding.get();
    connect(back_, &QPushButton::clicked, this, [session] { session->retreat(); });
    connect(skip_, &QPushButton::clicked, this, [session] { session->skip(); });
    OnboardingHost* owner = &host;
    connect(close_, &QPushButton::clicked, this, [owner] { owner->dismissOnboarding(); });
    connect(primary_, &QPushButton::clicked, this, &OnboardingSheet::primaryAction);

    showProgress();
    showFinishing();
    showError();
    connect(session, &OnboardingModel::changed, this,
            [this](OnboardingModel::Field field) { onboardingChanged(static_cast<int>(field)); });
}

OnboardingSheet::~OnboardingSheet() = default;

Binding<std::optional<ClaudeHookChange>> OnboardingSheet::hookChange() const {
    std::weak_ptr<OnboardingModel> session = onboarding;
    return {[session]() -> std::optional<ClaudeHookChange> {
                std::shared_ptr<OnboardingModel> held = session.lock();
                return held ? held->pendingHookChange() : std::nullopt;
            },
            [session](const std::optional<ClaudeHookChange>& value) {
                std::shared_ptr<OnboardingModel> held = session.lock();
                if (held && !value) held->setPendingHookChange(std::nullopt);
            }};
}

QWidget* OnboardingSheet::stepArea() const { return scroll_; }

void OnboardingSheet::onboardingChanged(int field) {
    switch (static_cast<OnboardingModel::Field>(field)) {
        case OnboardingModel::Field::progress: showProgress(); break;
        case OnboardingModel::Field::isFinishing: showFinishing(); break;
        case OnboardingModel::Field::finishError: showError(); break;
        case OnboardingModel::Field::pendingHookChange: syncReview(); break;
        default: break;
    }
}

void OnboardingSheet::showProgress() {
    const OnboardingProgress& progress = onboarding->progress();
    const OnboardingStep step = progress.step;
    indicator_->setProgress(progress);
    title_->setText(qtText(step.title()));
    subtitle_->setText(qtText(step.subtitle()));

    back_->setEnabled(!step.isFirst());
    skip_->setVisible(step.isSkippable() && !step.isLast());
    skip_->setAccessibleName("Skip " + qtText(step.title()).toLower());
    primary_->setAccessibleName(step.isLast() ? "Finish setting up" : "Continue to the next step");
    showFinishing();
    showStep();
}

void OnboardingSheet::showStep() {
    const OnboardingStep step = onboarding->progress().step;
    if (shownStep_ == step.rawValue()) return;
    shownStep_ = step.rawValue();
    if (step_) {
        step_->hide();
        step_->deleteLater();
    }
    switch (step.value) {
        case OnboardingStep::welcome: step_ = new OnboardingWelcomeStep(stepHost_); break;
        case OnboardingStep::accessibility: step_ = new OnboardingAccessibilityStep(onboarding, stepHost_); break;
        case OnboardingStep::folders: step_ = new OnboardingFoldersStep(onboarding, stepHost_); break;
        case OnboardingStep::agents: step_ = new OnboardingAgentsStep(onboarding, stepHost_); break;
    }
    static_cast<QVBoxLayout*>(stepHost_->layout())->insertWidget(0, step_);
    scroll_->verticalScrollBar()->setValue(0);
}

void OnboardingSheet::showFinishing() {
    const bool finishing = onboarding->isFinishing();
    footer_->setEnabled(!finishing);
    scroll_->setEnabled(!finishing);
    const OnboardingStep step = onboarding->progress().step;
    primary_->setText(finishing ? QString::fromUtf8("Saving…")
                                : QString::fromUtf8(OnboardingStep::primaryTitle(step.isLast()).data(),
                                                    static_cast<qsizetype>(OnboardingStep::primaryTitle(step.isLast()).size())));
}

void OnboardingSheet::showError() {
    const std::optional<std::string>& error = onboarding->finishError();
    error_->say(error);
    errorRow_->setVisible(error.has_value());
}

void OnboardingSheet::syncReview() {
    // The review hangs from this sheet's own window, which exists once the sheet is on screen.
    if (!onScreen_) return;
    const std::optional<ClaudeHookChange>& pending = onboarding->pendingHookChange();
    if (pending == shownReview_) return;
    SheetHost& host = SheetHost::of(this);
    // Another plan for the same file is another review, on its own diff.
    if (shownReview_) host.setSheet(hookReviewOwner, std::nullopt);
    shownReview_ = pending;
    if (!pending) return;
    std::weak_ptr<OnboardingModel> session = onboarding;
    const ClaudeHookChange change = *pending;
    const Theme shownTheme = Theme::of(this);
    auto content = [session, change, shownTheme]() -> QWidget* {
        auto* review = new ClaudeHookDiffSheet(
            change,
            [session] {
                if (std::shared_ptr<OnboardingModel> held = session.lock()) held->installHook();
            },
            [session] {
                if (std::shared_ptr<OnboardingModel> held = session.lock()) {
                    held->setPendingHookChange(std::nullopt);
                    held->setHookMessage(std::string(OnboardingSteps::claudeHookSkippedMessage));
                }
            });
        theme(review, shownTheme);
        return review;
    };
    // Closed by the window manager: this review's change goes, a newer one stays.
    auto dismissed = [session, change] {
        std::shared_ptr<OnboardingModel> held = session.lock();
        if (held && held->pendingHookChange() == change) held->setPendingHookChange(std::nullopt);
    };
    host.setSheet(hookReviewOwner, SheetHost::Sheet{QString::fromStdString(change.settingsURL.string()),
                                                    std::move(content), std::move(dismissed)});
}

void OnboardingSheet::primaryAction() {
    if (onboarding->progress().step.isLast()) {
        // Returns at once; the model closes the sheet when the save succeeds.
        MainTask<void>::startDetached(host.finishOnboarding());
        return;
    }
    onboarding->advance();
}

void OnboardingSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || onScreen_) return;
    onScreen_ = true;
    // The main window presents its sheets while it is being shown and maps after them; with no
    // window manager to keep a dialog above its parent, the sheet would end up under it.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) window()->raise();
    });
    if (onboarding->progress().step == OnboardingStep::accessibility) onboarding->startAccessibilityPoll();
    syncReview();
}

void OnboardingSheet::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !onScreen_) return;
    onScreen_ = false;
    onboarding->cancelAccessibilityPoll();
    if (shownReview_) {
        SheetHost::of(this).setSheet(hookReviewOwner, std::nullopt);
        shownReview_.reset();
    }
}

}  // namespace morrowlake
