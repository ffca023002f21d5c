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

std::optional<QString> countHelp(const ActivityStatistics::Row& row) {
    if (row.helpText) return QString::fromStdString(*row.helpText);
    return std::nullopt;
}

// A ranked place's help is its own text, an empty one included.
std::optional<QString> rankedHelp(const ActivityStatistics::Row& row) {
    return QString::fromStdString(row.helpText.value_or(""));
}

GlanceRow* statisticsRow(const ActivityStatistics::Row& row, const std::optional<QString>& help) {
    return new GlanceRow(QString::fromStdString(row.name), QString::fromStdString(row.value), row.fraction, false, help);
}

void showStatisticsRow(GlanceRow* view, const ActivityStatistics::Row& row, const std::optional<QString>& help) {
    view->setContent(QString::fromStdString(row.name), QString::fromStdString(row.value), row.fraction, help);
}

QWidget* rows(const std::vector<ActivityStatistics::Row>& rows, std::vector<GlanceRow*>& views) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (const ActivityStatistics::Row& row : rows) {
        views.push_back(statisticsRow(row, countHelp(row)));
        stack->addWidget(views.back());
    }
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return holder;
}

GlanceSection* ranked(const ActivityStatistics::Ranking& ranking, std::vector<GlanceRow*>& views, QLabel*& total) {
    auto* entries = new QWidget;
    auto* stack = new QVBoxLayout(entries);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (const ActivityStatistics::Row& row : ranking.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new PlaceIcon(row.kind, 12), 0, Qt::AlignVCenter);
        views.push_back(statisticsRow(row, rankedHelp(row)));
        line->addWidget(views.back(), 1, Qt::AlignVCenter);
        stack->addLayout(line);
    }
    entries->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    total = activityText(ranking.totalText, TextStyle::caption, Appearance::Label::secondary, true);
    return new GlanceSection(QString::fromStdString(ranking.title), {entries, total});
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
    shape_ = shapeOf(statistics_);
    if (patternsOnly) {
        stack->addWidget(patterns());
    } else {
        full(stack);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

ActivityStatisticsView::Shape ActivityStatisticsView::shapeOf(const ActivityStatistics& statistics) {
    Shape shape;
    if (statistics.patternsOnly) {
        const ActivityStatistics::Patterns parts = statistics.patterns();
        shape.hasBand = parts.hours.hasBand;
        shape.bars = parts.trend.bars.size();
        return shape;
    }
    for (const ActivityStatistics::Ranking& ranking : statistics.rankings()) {
        auto& [title, kinds] = shape.rankings.emplace_back(ranking.title, std::vector<PlaceKind>{});
        for (const ActivityStatistics::Row& row : ranking.rows) kinds.push_back(row.kind);
    }
    if (std::optional<std::vector<ActivityStatistics::Row>> counts = statistics.changesAndAgents())
        shape.counts = counts->size();
    shape.hasNote = statistics.coverageNote().has_value();
    return shape;
}

bool ActivityStatisticsView::setContent(PlacesGlance glance, RangeNavigation range, const QString& period,
                                        std::map<std::string, std::string> barDetails) {
    ActivityStatistics next{std::move(glance), std::move(range), statistics_.patternsOnly, period.toStdString(),
                            std::move(barDetails)};
    if (next.glance == statistics_.glance && next.range == statistics_.range && next.period == statistics_.period &&
        next.barDetails == statistics_.barDetails)
        return true;
    if (shapeOf(next) != shape_) return false;
    statistics_ = std::move(next);
    if (statistics_.patternsOnly) {
        showPatterns();
    } else {
        showFull();
    }
    return true;
}

bool ActivityStatisticsView::includesToday() const {
    const Calendar calendar = Calendar::current();
    return statistics_.includesToday(LocalDay::dayKey(clock_.now(), calendar), calendar);
}

void ActivityStatisticsView::showPatterns() {
    const ActivityStatistics::Patterns parts = statistics_.patterns();
    PatternsParts& views = patternsParts_;
    views.summary->setText(qtText(parts.summary));
    hoverDetails(views.summary, QString::fromStdString(parts.summaryHoverText));
    views.trendTitle->setText(QString::fromStdString(parts.trendTitle));
    views.bars->setBars(parts.trend.bars);
    views.average->setText(qtText(parts.trend.average));
    hoverDetails(views.average, QString::fromStdString(parts.trend.averageHoverText));
    if (views.band) views.band->setMinutes(parts.hours.minutesByHour, QString::fromStdString(statistics_.period));
    views.hours->setText(qtText(parts.hours.text));
}

void ActivityStatisticsView::showFull() {
    FullParts& views = fullParts_;
    views.subtitle->setText(qtText(statistics_.subtitle()));
    if (overview_)
        overview_->setSummary(statistics_.glance.attention, includesToday(), QString::fromStdString(statistics_.period));
    const std::vector<ActivityStatistics::Ranking> rankings = statistics_.rankings();
    for (size_t index = 0; index < rankings.size(); ++index) {
        const ActivityStatistics::Ranking& ranking = rankings[index];
        RankingParts& parts = views.rankings[index];
        for (size_t row = 0; row < ranking.rows.size(); ++row)
            showStatisticsRow(parts.rows[row], ranking.rows[row], rankedHelp(ranking.rows[row]));
        parts.total->setText(qtText(ranking.totalText));
    }
    if (std::optional<std::vector<ActivityStatistics::Row>> counts = statistics_.changesAndAgents()) {
        for (size_t row = 0; row < counts->size(); ++row) showStatisticsRow(views.counts[row], (*counts)[row], countHelp((*counts)[row]));
    }
    if (std::optional<std::string> note = statistics_.coverageNote()) views.note->setText(qtText(*note));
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
    patternsParts_.summary = summary;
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
    patternsParts_.bars = bars;
    patternsParts_.average = average;
    patternsParts_.trendTitle = trend->titleLabel();

    QWidget* hours = nullptr;
    if (parts.hours.hasBand) {
        auto* band = new HourBand(parts.hours.minutesByHour, 40, QString::fromStdString(statistics_.period));
        band->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        patternsParts_.band = band;
        patternsParts_.hours = activityText(parts.hours.text, TextStyle::caption, Appearance::Label::secondary, true);
        hours = column({band, patternsParts_.hours}, 8);
    } else {
        hours = activityText(parts.hours.text, TextStyle::callout, Appearance::Label::secondary, true);
        patternsParts_.hours = static_cast<QLabel*>(hours);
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
    fullParts_.subtitle = activityText(statistics_.subtitle(), TextStyle::callout, Appearance::Label::secondary, true);
    stack->addWidget(column({title, fullParts_.subtitle}, 6));

    // Today as of this build, in the given clock.
    overview_ = makeOverview_(statistics_.glance.attention, includesToday(), QString::fromStdString(statistics_.period));
    stack->addWidget(overview_);

    auto* grid = new QWidget;
    grid_ = new AdaptiveGridLayout(minimumGridColumnWidth, 24, 24, grid);
    for (const ActivityStatistics::Ranking& ranking : statistics_.rankings()) {
        RankingParts& parts = fullParts_.rankings.emplace_back();
        grid_->addWidget(ranked(ranking, parts.rows, parts.total));
    }
    if (std::optional<std::vector<ActivityStatistics::Row>> counts = statistics_.changesAndAgents()) {
        grid_->addWidget(new GlanceSection(qtText(ActivityStatistics::changesTitle), {rows(*counts, fullParts_.counts)}));
    }
    if (grid_->count() > 0) {
        stack->addWidget(grid);
    } else {
        delete grid;
        grid_ = nullptr;
    }
    if (std::optional<std::string> note = statistics_.coverageNote()) {
        fullParts_.note = activityText(*note, TextStyle::caption, Appearance::Label::secondary, true);
        stack->addWidget(fullParts_.note);
    }
}

}  // namespace morrowlake
