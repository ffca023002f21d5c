#pragma once

#include <QWidget>

namespace morrowlake {

// The first setup step: what the system collects, one row per source, and what it never does.
class OnboardingWelcomeStep : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 16;
    static constexpr int iconWidth = 20;

    explicit OnboardingWelcomeStep(QWidget* parent = nullptr);
};

}  // namespace morrowlake
