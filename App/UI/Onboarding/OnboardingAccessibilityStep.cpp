#include "App/UI/Onboarding/OnboardingAccessibilityStep.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "App/UI/Onboarding/OnboardingMark.hpp"

namespace morrowlake {

using namespace OnboardingLook;

OnboardingAccessibilityStep::OnboardingAccessibilityStep(std::shared_ptr<OnboardingModel> onboarding, QWidget* parent)
    : QWidget(parent), onboarding(std::move(onboarding)) {
    setObjectName("onboarding-accessibility");
    auto* layout = new QVBoxLayout(this);
    tighten(layout, 16);

    auto* head = new QHBoxLayout;
    tighten(head, 16);
    head->addWidget(new OnboardingMark(std::string(OnboardingStep(OnboardingStep::accessibility).symbol()), this),
                    0, Qt::AlignTop);
    head->addWidget(text(qtText(explanation), TextStyle::font(TextStyle::callout), std::nullopt, this), 1,
                    Qt::AlignTop);
    layout->addLayout(head);

    card_ = new OnboardingCard(this);
    card_->setObjectName("onboarding-accessibility-status");
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    const int side = TextStyle::pixelSize(TextStyle::title3);
    symbol_ = new OnboardingSymbol("circle.dashed", labelColour(Appearance::Label::secondary), QSize(side, side), card_);
    hideFromAccessibility(symbol_);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    status_ = new QLabel(card_);
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(Typography::rowTitle());
    row->addWidget(status_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    layout->addWidget(card_);

    layout->addWidget(text(qtText(note), Typography::caption(), Appearance::Label::secondary, this));

    showStatus();
    connect(this->onboarding.get(), &OnboardingModel::changed, this, [this](OnboardingModel::Field field) {
        if (field == OnboardingModel::Field::progress) showStatus();
    });
}

void OnboardingAccessibilityStep::showStatus() {
    const bool granted = onboarding->progress().accessibilityGranted;
    if (granted)
        symbol_->setSymbol("checkmark.circle.fill", accentColour());
    else
        symbol_->setSymbol("circle.dashed", labelColour(Appearance::Label::secondary));
    status_->setText(granted ? "Window titles can be read." : "Waiting for the X11 display…");
    card_->setAccessibleName(granted ? "Window titles can be read" : "Window titles cannot be read yet");
}

void OnboardingAccessibilityStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) onboarding->startAccessibilityPoll();
}

}  // namespace morrowlake
