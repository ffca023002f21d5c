#pragma once

#include <QWidget>

#include <array>

#include "App/Features/Calendar/PeriodCalendar.hpp"
#include "App/Shell/Observed.hpp"

class QLabel;
class QPushButton;
class QToolButton;

namespace morrowlake {

class PeriodCalendarDayCell;

// The month calendar the sidebar shows in a popover: the user clicks a first and a last day and
// "Apply dates" writes the custom range into `selection`; nothing else writes it. Escape is
// "Cancel", Return is "Apply dates". Dismissing closes the popover holding the view.
class PeriodCalendarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 330;

    PeriodCalendarView(Observed<HistoryRange>& selection, PeriodCalendar model, QWidget* parent = nullptr);
    explicit PeriodCalendarView(Observed<HistoryRange>& selection, QWidget* parent = nullptr);

    const PeriodCalendar& model() const { return model_; }
    // A day was clicked.
    void pick(const CalendarDate& date);
    void apply();
    void cancel();

Q_SIGNALS:
    void dismissed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void rebuildMenu();
    void dismiss();

    Observed<HistoryRange>& selection_;
    PeriodCalendar model_;
    QLabel* hint_ = nullptr;
    QToolButton* monthMenu_ = nullptr;
    std::array<QLabel*, 7> headers_{};
    std::array<PeriodCalendarDayCell*, PeriodCalendar::cellCount> cells_{};
    QLabel* summary_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace morrowlake
