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

class QLabel;

namespace morrowlake {

class AttentionOverviewView;
class FirstFitLayout;
class GlanceBars;
class GlanceRow;
class HourBand;

// The loaded period's statistics: the patterns card, or the full statistics with the attention
// overview, the ranked places and the counts. Today is read from the clock at each build and
// each new glance.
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

    // Shows another glance in the same sections while it holds the same rows and parts: an
    // equal one changes nothing; false, changing nothing, when its parts differ.
    bool setContent(PlacesGlance glance, RangeNavigation range, const QString& period,
                    std::map<std::string, std::string> barDetails);

    const ActivityStatistics& statistics() const { return statistics_; }
    AttentionOverviewView* attentionOverview() const { return overview_; }
    FirstFitLayout* chartsLayout() const { return charts_; }
    AdaptiveGridLayout* gridLayout() const { return grid_; }

private:
    // The views the texts of each part show in.
    struct PatternsParts {
        QLabel* summary = nullptr;
        QLabel* trendTitle = nullptr;
        GlanceBars* bars = nullptr;
        QLabel* average = nullptr;
        HourBand* band = nullptr;
        QLabel* hours = nullptr;
    };
    struct RankingParts {
        std::vector<GlanceRow*> rows;
        QLabel* total = nullptr;
    };
    struct FullParts {
        QLabel* subtitle = nullptr;
        std::vector<RankingParts> rankings;
        std::vector<GlanceRow*> counts;
        QLabel* note = nullptr;
    };
    // What decides which views the statistics are made of.
    struct Shape {
        bool hasBand = false;
        size_t bars = 0;
        std::vector<std::pair<std::string, std::vector<PlaceKind>>> rankings;
        std::optional<size_t> counts;
        bool hasNote = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    static Shape shapeOf(const ActivityStatistics& statistics);
    QWidget* patterns();
    void full(QLayout* stack);
    void showPatterns();
    void showFull();
    bool includesToday() const;

    ActivityStatistics statistics_;
    Shape shape_;
    PatternsParts patternsParts_;
    FullParts fullParts_;
    const Clock& clock_;
    MakeOverview makeOverview_;
    AttentionOverviewView* overview_ = nullptr;
    FirstFitLayout* charts_ = nullptr;
    AdaptiveGridLayout* grid_ = nullptr;
};

}  // namespace morrowlake
