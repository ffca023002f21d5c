#include "App/UI/Onboarding/OnboardingStepIndicator.hpp"

#include <QPainter>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

OnboardingStepIndicator::OnboardingStepIndicator(OnboardingProgress progress, QWidget* parent)
    : QWidget(parent), progress_(std::move(progress)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(progress_.indicatorLabel()));
}

void OnboardingStepIndicator::setProgress(const OnboardingProgress& progress) {
    if (progress == progress_) return;
    progress_ = progress;
    setAccessibleName(QString::fromStdString(progress_.indicatorLabel()));
    update();
}

QColor OnboardingStepIndicator::fill(OnboardingStep step) const {
    const QColor accent = Theme::of(this).accent.sRGB();
    if (step == progress_.step) return accent;
    QColor faded = step < progress_.step ? accent : Appearance::label(Appearance::Label::primary);
    const qreal opacity = step < progress_.step ? earlierOpacity : laterOpacity;
    faded.setAlphaF(static_cast<float>(faded.alphaF() * opacity));
    return faded;
}

std::array<QRectF, 4> OnboardingStepIndicator::capsules(const QRectF& bounds) {
    const std::array<OnboardingStep, 4>& steps = OnboardingStep::allCases();
    const qreal count = static_cast<qreal>(steps.size());
    const qreal width = (bounds.width() - spacing * (count - 1)) / count;
    std::array<QRectF, 4> shapes;
    for (size_t index = 0; index < steps.size(); ++index)
        shapes[index] = QRectF(bounds.x() + static_cast<qreal>(index) * (width + spacing), bounds.y(), width,
                               bounds.height());
    return shapes;
}

void OnboardingStepIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const std::array<QRectF, 4> shapes = capsules(QRectF(rect()));
    const std::array<OnboardingStep, 4>& steps = OnboardingStep::allCases();
    for (size_t index = 0; index < steps.size(); ++index) {
        painter.setBrush(fill(steps[index]));
        const qreal radius = shapes[index].height() / 2;
        painter.drawRoundedRect(shapes[index], radius, radius);
    }
}

}  // namespace morrowlake
