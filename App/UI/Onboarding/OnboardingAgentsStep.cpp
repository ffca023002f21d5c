#include "App/UI/Onboarding/OnboardingAgentsStep.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Controls/ToggleSwitch.hpp"
#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "App/UI/Onboarding/OnboardingMark.hpp"
#include "Core/Presentation/OnboardingSource.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

using namespace OnboardingLook;

OnboardingAgentsStep::OnboardingAgentsStep(std::shared_ptr<OnboardingModel> onboarding, QWidget* parent)
    : QWidget(parent), onboarding(std::move(onboarding)) {
    setObjectName("onboarding-agents");
    OnboardingModel* model = this->onboarding.get();
    auto* layout = new QVBoxLayout(this);
    tighten(layout, 24);

    // Claude Code.
    auto* claude = new QVBoxLayout;
    tighten(claude, 12);
    auto* head = new QHBoxLayout;
    tighten(head, 16);
    head->addWidget(new OnboardingMark(std::string(OnboardingStep(OnboardingStep::agents).symbol()), this), 0,
                    Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    tighten(titles, 4);
    titles->addWidget(text("Claude Code", Typography::rowTitle(), std::nullopt, this));
    claudeDetail_ = text({}, Typography::caption(), Appearance::Label::secondary, this);
    claudeDetail_->setObjectName("onboarding-claude-detail");
    titles->addWidget(claudeDetail_);
    titles->addStretch(1);
    head->addLayout(titles, 1);
    claude->addLayout(head);

    card_ = new OnboardingCard(this);
    card_->setObjectName("onboarding-claude-status");
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    const int side = TextStyle::pixelSize(TextStyle::body);
    symbol_ = new OnboardingSymbol("circle.dashed", labelColour(Appearance::Label::secondary), QSize(side, side), card_);
    hideFromAccessibility(symbol_);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    status_ = text({}, Typography::caption(), std::nullopt, card_);
    row->addWidget(status_, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    install_ = button("Install hook", card_);
    Accessibility{"onboarding-install-hook", "Review and install the Claude Code hook", {}, {}}.applyTo(install_);
    row->addWidget(install_, 0, Qt::AlignVCenter);
    skip_ = linkButton("Skip", card_);
    Accessibility{"onboarding-skip-hook", "Skip the Claude Code hook", {}, {}}.applyTo(skip_);
    row->addWidget(skip_, 0, Qt::AlignVCenter);
    claude->addWidget(card_);
    connect(install_, &QPushButton::clicked, this, [model] { model->prepareHookChange(); });
    connect(skip_, &QPushButton::clicked, this, [model] {
        model->setPendingHookChange(std::nullopt);
        model->setHookMessage(std::string(OnboardingSteps::claudeHookSkippedMessage));
    });

    hookMessage_ = text({}, Typography::caption(), Appearance::Label::secondary, this);
    hookMessage_->setObjectName("onboarding-hook-message");
    claude->addWidget(hookMessage_);
    reassurance_ = text(qtText(reassurance), Typography::caption(), Appearance::Label::secondary, this);
    claude->addWidget(reassurance_);
    layout->addLayout(claude);

    layout->addWidget(new OnboardingDivider(this));

    // Codex.
    auto* codexRow = new QHBoxLayout;
    tighten(codexRow, 8);
    auto* codexTitles = new QVBoxLayout;
    tighten(codexTitles, 1);
    codexTitles->addWidget(text("Watch Codex sessions", Typography::rowTitle(), std::nullopt, this));
    codexDetail_ = text({}, Typography::caption(), Appearance::Label::secondary, this);
    codexDetail_->setObjectName("onboarding-codex-detail");
    codexTitles->addWidget(codexDetail_);
    codexRow->addLayout(codexTitles, 1);
    codex_ = new ToggleSwitch(this);
    Accessibility{"onboarding-codex", "Watch Codex sessions", {}, {}}.applyTo(codex_);
    codexRow->addWidget(codex_, 0, Qt::AlignTop);
    layout->addLayout(codexRow);
    connect(codex_, &ToggleSwitch::clicked, this, [model] {
        OnboardingProgress next = model->progress();
        next.codexWatchingEnabled = !next.codexWatchingEnabled;
        model->setProgress(next);
    });

    neither_ = text(qtText(neitherNote), Typography::caption(), Appearance::Label::secondary, this);
    neither_->setObjectName("onboarding-no-agents");
    layout->addWidget(neither_);

    layout->addWidget(new OnboardingDivider(this));

    // Finishing.
    auto* finishing = new QVBoxLayout;
    tighten(finishing, 8);
    loginItemMessage_ = text({}, Typography::caption(), Appearance::Label::secondary, this);
    loginItemMessage_->setObjectName("onboarding-login-item-message");
    finishing->addWidget(loginItemMessage_);
    summary_ = new QWidget(this);
    summary_->setObjectName("onboarding-summary");
    auto* lines = new QVBoxLayout(summary_);
    tighten(lines, 2);
    finishing->addWidget(summary_);
    finishing->addSpacing(8);
    finishing->addWidget(
        text(qtText(OnboardingSource::interpretationNote), Typography::caption(), Appearance::Label::tertiary, this));
    layout->addLayout(finishing);

    showState();
    connect(model, &OnboardingModel::changed, this, [this](OnboardingModel::Field field) {
        if (field != OnboardingModel::Field::accessibilityPoll && field != OnboardingModel::Field::isFinishing)
            showState();
    });
}

void OnboardingAgentsStep::showState() {
    const OnboardingProgress& progress = onboarding->progress();
    claudeDetail_->setText(qtText(progress.claudeDetected ? claudeDetectedDetail : claudeMissingDetail));

    card_->setVisible(progress.claudeDetected);
    reassurance_->setVisible(progress.claudeDetected);
    if (progress.claudeHookInstalled)
        symbol_->setSymbol("checkmark.circle.fill", accentColour());
    else
        symbol_->setSymbol("circle.dashed", labelColour(Appearance::Label::secondary));
    const QString status = qtText(OnboardingSteps::claudeStatusText(onboarding->claudeStatus()));
    status_->setText(status);
    card_->setAccessibleName("Claude Code hook: " + status);
    const bool canInstall = OnboardingSteps::canInstallClaudeHook(onboarding->claudeStatus());
    install_->setVisible(canInstall);
    skip_->setVisible(canInstall);
    const std::optional<std::string>& message = onboarding->hookMessage();
    hookMessage_->setVisible(progress.claudeDetected && message.has_value());
    hookMessage_->setText(message ? qtText(*message) : QString());

    codexDetail_->setText(qtText(progress.codexDetected ? codexDetectedDetail : codexMissingDetail));
    codex_->setOn(progress.codexWatchingEnabled);
    codex_->setEnabled(progress.codexDetected);
    neither_->setVisible(!progress.claudeDetected && !progress.codexDetected);

    const std::optional<std::string>& login = onboarding->loginItemMessage();
    loginItemMessage_->setVisible(login.has_value());
    loginItemMessage_->setText(login ? qtText(*login) : QString());
    showSummary();
}

void OnboardingAgentsStep::showSummary() {
    std::vector<std::string> lines = onboarding->progress().finishSummary();
    if (lines == shownSummary_ && !lines.empty()) return;
    for (QWidget* old : summary_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    QString label = "When you finish: ";
    for (size_t index = 0; index < lines.size(); ++index) {
        const QString line = qtText(lines[index]);
        auto* shownLine = text(QString::fromUtf8("\u00b7 ") + line, Typography::caption(), Appearance::Label::secondary,
                               summary_);
        summary_->layout()->addWidget(shownLine);
        label += (index == 0 ? QString() : QString(" ")) + line;
    }
    summary_->setAccessibleName(label);
    shownSummary_ = std::move(lines);
}

}  // namespace morrowlake
