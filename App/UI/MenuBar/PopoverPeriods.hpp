#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Presentation/PopoverGlance.hpp"

namespace morrowlake {

class DayRibbon;
class MonthCalendar;
class PeriodHeader;
class WeekHeatmap;

// The popover's period section: the day ribbon, the week heat map and the month calendar of one
// glance, each under its header. It keeps nothing: every intent goes out through a callback, and
// a new glance means a new section.
class PopoverPeriods : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;
    static constexpr int groupSpacing = 6;
    static constexpr qreal ribbonHeight = 14;
    static constexpr double dividerOpacity = 0.5;

    struct Callbacks {
        std::function<void(PopoverGlance::Period, int)> onStep;
        std::function<void(PopoverGlance::Period)> onLatest;
        std::function<void(const std::string&)> onOpenDay;
        std::function<void(const HistoryRange&)> onOpenPeriod;
    };

    PopoverPeriods(PopoverGlance glance, Callbacks callbacks, QWidget* parent = nullptr);

    // The name of the latest period: "today", "this week" or "this month".
    static QString latest(PopoverGlance::Period period);

    const PopoverGlance& glance() const { return glance_; }
    PeriodHeader* header(PopoverGlance::Period period) const;
    DayRibbon* ribbon() const { return ribbon_; }
    WeekHeatmap* heatmap() const { return heatmap_; }
    MonthCalendar* calendar() const { return calendar_; }

private:
    PopoverGlance glance_;
    PeriodHeader* headers_[3]{};
    DayRibbon* ribbon_ = nullptr;
    WeekHeatmap* heatmap_ = nullptr;
    MonthCalendar* calendar_ = nullptr;
};

}  // namespace morrowlake
