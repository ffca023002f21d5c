#include "App/UI/Onboarding/OnboardingStepIndicator.hpp"

#include <gtest/gtest.h>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class OnboardingStepIndicatorTest : public testing::WidgetTest {};

QColor withAlpha(QColor colour, qreal opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

TEST_F(OnboardingStepIndicatorTest, EarlierStepsAreFadedAccentTheCurrentOneAccentAndLaterOnesFaint) {
    OnboardingProgress progress;
    progress.step = OnboardingStep::folders;
    OnboardingStepIndicator indicator(progress);
    Theme chosen;
    chosen.accent = ThemeColor{QColor(20, 120, 200)};
    theme(&indicator, chosen);
    const QColor accent = chosen.accent.sRGB();
    EXPECT_EQ(indicator.fill(OnboardingStep::welcome), withAlpha(accent, 0.42));
    EXPECT_EQ(indicator.fill(OnboardingStep::accessibility), withAlpha(accent, 0.42));
    EXPECT_EQ(indicator.fill(OnboardingStep::folders), accent);
    EXPECT_EQ(indicator.fill(OnboardingStep::agents), withAlpha(Appearance::label(Appearance::Label::primary), 0.08));
    EXPECT_EQ(indicator.accessibleName(), "Step 3 of 4: Folders");

    progress.step = OnboardingStep::agents;
    indicator.setProgress(progress);
    EXPECT_EQ(indicator.fill(OnboardingStep::folders), withAlpha(accent, 0.42));
    EXPECT_EQ(indicator.accessibleName(), "Step 4 of 4: Local agents");

    // Four capsules 4 points high share the width with 4 points between them.
    const auto capsules = OnboardingStepIndicator::capsules(QRectF(0, 0, 556, 4));
    EXPECT_EQ(capsules[0], QRectF(0, 0, 136, 4));
    EXPECT_EQ(capsules[3], QRectF(420, 0, 136, 4));

    // Drawn: the current capsule in the accent.
    indicator.resize(556, 4);
    const QImage image = testing::renderWidget(indicator, 1, QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(420 + 68, 2).rgb(), accent.rgb());
}

}  // namespace
}  // namespace morrowlake
