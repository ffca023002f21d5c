#pragma once

#include <QWidget>

#include "App/Features/Activity/PeriodControlRules.hpp"

class QAction;
class QPushButton;
class QToolButton;

namespace morrowlake {

class Clock;
class Navigator;

// The period bar's buttons: one page back, one page forward, today. Each is also a window
// shortcut (Ctrl+[, Ctrl+], Ctrl+T). They change only the navigator's period; the texts and
// enabled states are worked out again on every change of it, at the clock's time.
class ActivityPeriodControls : public QWidget {
    Q_OBJECT
public:
    ActivityPeriodControls(Navigator& navigator, const Clock& clock, QWidget* parent = nullptr);

    // Steps the period by `step` pages; nothing when that page does not exist.
    void move(int step);
    void showToday();
    // Re-reads the period and the time.
    void refresh();

    const PeriodControlRules::Texts& texts() const { return texts_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }
    QPushButton* todayButton() const { return today_; }
    QAction* previousAction() const { return previousAction_; }
    QAction* nextAction() const { return nextAction_; }
    QAction* todayAction() const { return todayAction_; }

private:
    Navigator& navigator_;
    const Clock& clock_;
    PeriodControlRules::Texts texts_;
    QToolButton* previous_;
    QToolButton* next_;
    QPushButton* today_;
    QAction* previousAction_;
    QAction* nextAction_;
    QAction* todayAction_;
};

}  // namespace morrowlake
