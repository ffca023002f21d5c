#pragma once

#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "App/Features/Activity/ActivityStatistics.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Presentation/AttentionSummary.hpp"
#include "App/UI/Kit/AdaptiveGridLayout.hpp"

namespace morrowlake {

class AttentionOverviewView;
class FirstFitLayout;

// The loaded period's statistics: the patterns card, or the full statistics with the attention
// overview, the ranked places and the counts. Made anew from the glance whenever the page
// redraws; today is read from the clock each time.
class ActivityStatisticsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumPatternWidth = 250;
    static constexpr int minimumGridColumnWidth = 270;

    // The attention overview of the full statistics; its maker gives it what it follows.
    using MakeOverview =
        std::function<AttentionOverviewView*(AttentionSummary summary, bool includesToday, const QString& period)>;

    ActivityStatisticsView(PlacesGlance glance, RangeNavigation range, const Clock& clock, MakeOverview overview,
                           bool patternsOnly, const QString& period, std::map<std::string, std::string> barDetails,
                           QWidget* parent = nullptr);

    const ActivityStatistics& statistics() const { return statistics_; }
    AttentionOverviewView* attentionOverview() const { return overview_; }
    FirstFitLayout* chartsLayout() const { return charts_; }
    AdaptiveGridLayout* gridLayout() const { return grid_; }

private:
    QWidget* patterns();
    void full(QLayout* stack);

    ActivityStatistics statistics_;
    const Clock& clock_;
    MakeOverview makeOverview_;
    AttentionOverviewView* overview_ = nullptr;
    FirstFitLayout* charts_ = nullptr;
    AdaptiveGridLayout* grid_ = nullptr;
};

}  // namespace morrowlake
