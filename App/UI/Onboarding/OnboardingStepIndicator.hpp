#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <array>

#include "Core/Presentation/OnboardingProgress.hpp"

namespace morrowlake {

// The progress through the four setup steps: one capsule per step sharing the width, the
// current one in the accent, earlier ones in the accent at 42 %, later ones faint. One
// accessibility element labelled with the progress.
class OnboardingStepIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 4;
    static constexpr int spacing = 4;
    static constexpr qreal earlierOpacity = 0.42;
    static constexpr qreal laterOpacity = 0.08;

    explicit OnboardingStepIndicator(OnboardingProgress progress, QWidget* parent = nullptr);

    const OnboardingProgress& progress() const { return progress_; }
    void setProgress(const OnboardingProgress& progress);
    // The colour of `step`'s capsule, by its place against the current step.
    QColor fill(OnboardingStep step) const;
    // The capsules inside `bounds`, in step order.
    static std::array<QRectF, 4> capsules(const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingProgress progress_;
};

}  // namespace morrowlake
