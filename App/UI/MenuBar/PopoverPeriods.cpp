#include "App/UI/MenuBar/PopoverPeriods.hpp"

#include <QVBoxLayout>

#include "App/UI/MenuBar/DayRibbon.hpp"
#include "App/UI/MenuBar/MonthCalendar.hpp"
#include "App/UI/MenuBar/PeriodHeader.hpp"
#include "App/UI/MenuBar/PopoverDivider.hpp"
#include "App/UI/MenuBar/WeekHeatmap.hpp"

namespace morrowlake {

namespace {

using Period = PopoverGlance::Period;

QVBoxLayout* group(QVBoxLayout* section) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(PopoverPeriods::groupSpacing);
    section->addLayout(layout);
    return layout;
}

}  // namespace

PopoverPeriods::PopoverPeriods(PopoverGlance glance, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), glance_(std::move(glance)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    auto onStep = [callbacks](Period period) {
        return [callbacks, period](int by) {
            if (callbacks.onStep) callbacks.onStep(period, by);
        };
    };
    auto onLatest = [callbacks](Period period) {
        return [callbacks, period] {
            if (callbacks.onLatest) callbacks.onLatest(period);
        };
    };
    auto openPeriod = [callbacks](HistoryRange range) {
        return [callbacks, range] {
            if (callbacks.onOpenPeriod) callbacks.onOpenPeriod(range);
        };
    };
    auto openDay = [callbacks](const std::string& key) {
        if (callbacks.onOpenDay) callbacks.onOpenDay(key);
    };

    const PopoverGlance::Day& day = glance_.day;
    QVBoxLayout* dayGroup = group(layout);
    headers_[0] = new PeriodHeader(QString::fromStdString(day.title), day.minutes, day.stepping, latest(Period::day),
                                   onStep(Period::day), onLatest(Period::day),
                                   [openDay, key = day.dayKey] { openDay(key); }, this);
    ribbon_ = new DayRibbon(day, ribbonHeight, this);
    dayGroup->addWidget(headers_[0]);
    dayGroup->addWidget(ribbon_);
    layout->addWidget(new PopoverDivider(PopoverPeriods::dividerOpacity, this));

    const PopoverGlance::Week& week = glance_.week;
    QVBoxLayout* weekGroup = group(layout);
    headers_[1] = new PeriodHeader(QString::fromStdString(week.title), week.minutes, week.stepping, latest(Period::week),
                                   onStep(Period::week), onLatest(Period::week), openPeriod(week.range), this);
    heatmap_ = new WeekHeatmap(week, openDay, this);
    weekGroup->addWidget(headers_[1]);
    weekGroup->addWidget(heatmap_);
    layout->addWidget(new PopoverDivider(PopoverPeriods::dividerOpacity, this));

    const PopoverGlance::Month& month = glance_.month;
    QVBoxLayout* monthGroup = group(layout);
    headers_[2] = new PeriodHeader(QString::fromStdString(month.title), month.minutes, month.stepping,
                                   latest(Period::month), onStep(Period::month), onLatest(Period::month),
                                   openPeriod(month.range), this);
    calendar_ = new MonthCalendar(month, openDay, this);
    monthGroup->addWidget(headers_[2]);
    monthGroup->addWidget(calendar_);
}

QString PopoverPeriods::latest(Period period) {
    switch (period) {
        case Period::day: return QStringLiteral("today");
        case Period::week: return QStringLiteral("this week");
        case Period::month: break;
    }
    return QStringLiteral("this month");
}

PeriodHeader* PopoverPeriods::header(Period period) const { return headers_[static_cast<int>(period)]; }

}  // namespace morrowlake
