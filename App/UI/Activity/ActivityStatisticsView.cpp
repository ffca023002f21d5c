#include "App/UI/Activity/ActivityStatisticsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "App/UI/Activity/AttentionOverviewView.hpp"
#include "App/UI/Activity/FilledPanel.hpp"
#include "App/UI/Design/PlaceIcon.hpp"
#include "App/UI/Glance/GlanceBars.hpp"
#include "App/UI/Glance/GlanceRow.hpp"
#include "App/UI/Glance/GlanceSection.hpp"
#include "App/UI/Glance/HourBand.hpp"
#include "App/UI/Kit/FirstFitLayout.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {


QWidget* column(std::initializer_list<QWidget*> views, int spacing) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    for (QWidget* view : views) stack->addWidget(view);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return holder;
}

QWidget* rows(const std::vector<ActivityStatistics::Row>& rows) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (const ActivityStatistics::Row& row : rows) {
        std::optional<QString> help;
        if (row.helpText) help = QString::fromStdString(*row.helpText);
        stack->addWidget(new GlanceRow(QString::fromStdString(row.name), QString::fromStdString(row.value),
                                       row.fraction, false, help));
    }
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return holder;
}

GlanceSection* ranked(const ActivityStatistics::Ranking& ranking) {
    auto* entries = new QWidget;
    auto* stack = new QVBoxLayout(entries);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (const ActivityStatistics::Row& row : ranking.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new PlaceIcon(row.kind, 12), 0, Qt::AlignVCenter);
        line->addWidget(new GlanceRow(QString::fromStdString(row.name), QString::fromStdString(row.value), row.fraction,
                                      false, QString::fromStdString(row.helpText.value_or(""))),
                        1, Qt::AlignVCenter);
        stack->addLayout(line);
    }
    entries->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return new GlanceSection(QString::fromStdString(ranking.title),
                             {entries, activityText(ranking.totalText, TextStyle::caption,
                                                    Appearance::Label::secondary, true)});
}

}  // namespace

ActivityStatisticsView::ActivityStatisticsView(PlacesGlance glance, RangeNavigation range, const Clock& clock,
                                               MakeOverview overview, bool patternsOnly, const QString& period,
                                               std::map<std::string, std::string> barDetails, QWidget* parent)
    : QWidget(parent),
      statistics_{std::move(glance), std::move(range), patternsOnly, period.toStdString(), std::move(barDetails)},
      clock_(clock),
      makeOverview_(std::move(overview)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(20);
    if (patternsOnly) {
        stack->addWidget(patterns());
    } else {
        full(stack);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

QWidget* ActivityStatisticsView::patterns() {
    const ActivityStatistics::Patterns parts = statistics_.patterns();
    auto* card = new FilledPanel(Appearance::Label::quaternary, 0.25, 12, this);
    card->setObjectName("activity-patterns");
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(16);

    auto* header = new QHBoxLayout;
    QLabel* title = activityText(qtText(ActivityStatistics::patternsTitle), TextStyle::headline,
                                 Appearance::Label::primary, false, card);
    title->setAccessibleName(title->text());
    header->addWidget(title, 0, Qt::AlignBaseline);
    header->addStretch(1);
    QLabel* summary = activityText(parts.summary, TextStyle::callout, Appearance::Label::secondary, false, card);
    summary->setObjectName("activity-patterns-summary");
    hoverDetails(summary, QString::fromStdString(parts.summaryHoverText));
    header->addWidget(summary, 0, Qt::AlignBaseline);
    stack->addLayout(header);

    // The trend: the bars with the presentation's hover texts, and the average per active day.
    // The bars are this view's children: it outlives them.
    auto* bars = new GlanceBars(parts.trend.bars, 40,
                                [this](const RangeGlance::Bar& bar) { return statistics_.barDetail(bar); });
    bars->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QLabel* average = activityText(parts.trend.average, TextStyle::caption, Appearance::Label::secondary, false);
    hoverDetails(average, QString::fromStdString(parts.trend.averageHoverText));
    auto* trend = new GlanceSection(QString::fromStdString(parts.trendTitle), {column({bars, average}, 8)});

    QWidget* hours = nullptr;
    if (parts.hours.hasBand) {
        auto* band = new HourBand(parts.hours.minutesByHour, 40, QString::fromStdString(statistics_.period));
        band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        hours = column({band, activityText(parts.hours.text, TextStyle::caption, Appearance::Label::secondary, true)}, 8);
    } else {
        hours = activityText(parts.hours.text, TextStyle::callout, Appearance::Label::secondary, true);
    }
    auto* when = new GlanceSection(qtText(ActivityStatistics::hoursTitle), {hours});

    auto* charts = new QWidget(card);
    charts_ = new FirstFitLayout(minimumPatternWidth, 24, 20, charts);
    charts_->addWidget(trend);
    charts_->addWidget(when);
    stack->addWidget(charts);
    return card;
}

void ActivityStatisticsView::full(QLayout* stack) {
    QLabel* title = activityText(qtText(ActivityStatistics::statisticsTitle), TextStyle::title2,
                                 Appearance::Label::primary, false);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setAccessibleName(title->text());
    stack->addWidget(column({title, activityText(statistics_.subtitle(), TextStyle::callout,
                                                 Appearance::Label::secondary, true)},
                            6));

    // Today as of this build, in the given clock.
    const Calendar calendar = Calendar::current();
    const bool today = statistics_.includesToday(LocalDay::dayKey(clock_.now(), calendar), calendar);
    overview_ = makeOverview_(statistics_.glance.attention, today, QString::fromStdString(statistics_.period));
    stack->addWidget(overview_);

    auto* grid = new QWidget;
    grid_ = new AdaptiveGridLayout(minimumGridColumnWidth, 24, 24, grid);
    for (const ActivityStatistics::Ranking& ranking : statistics_.rankings()) grid_->addWidget(ranked(ranking));
    if (std::optional<std::vector<ActivityStatistics::Row>> counts = statistics_.changesAndAgents()) {
        grid_->addWidget(new GlanceSection(qtText(ActivityStatistics::changesTitle), {rows(*counts)}));
    }
    if (grid_->count() > 0) {
        stack->addWidget(grid);
    } else {
        delete grid;
        grid_ = nullptr;
    }
    if (std::optional<std::string> note = statistics_.coverageNote()) {
        stack->addWidget(activityText(*note, TextStyle::caption, Appearance::Label::secondary, true));
    }
}

}  // namespace morrowlake
