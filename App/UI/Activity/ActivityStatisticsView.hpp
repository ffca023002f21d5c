#pragma once

#include <QLayout>
#include <QList>
#include <QString>
#include <QWidget>

#include <map>
#include <string>

#include "App/Features/Activity/ActivityStatistics.hpp"

namespace morrowlake {

class AppModel;
class AttentionOverviewView;
class FirstFitLayout;

// As many columns of at least `minimumColumnWidth` as the width allows (one at least), sharing
// it equally; items fill the columns row by row, each at the top of its row.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT
public:
    AdaptiveGridLayout(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    static int columns(int width, int minimumColumnWidth, int spacing);
    int columns(int width) const { return columns(width, minimumColumnWidth_, columnSpacing_); }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QRect> frames(int width) const;

    QList<QLayoutItem*> items_;
    int minimumColumnWidth_;
    int columnSpacing_;
    int rowSpacing_;
};

// The loaded period's statistics: the patterns card, or the full statistics with the attention
// overview, the ranked places and the counts. Made anew from the glance whenever the page
// redraws; today is read from the model's clock each time.
class ActivityStatisticsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumPatternWidth = 250;
    static constexpr int minimumGridColumnWidth = 270;

    ActivityStatisticsView(PlacesGlance glance, RangeNavigation range, AppModel& model, bool patternsOnly,
                           const QString& period, std::map<std::string, std::string> barDetails,
                           QWidget* parent = nullptr);

    const ActivityStatistics& statistics() const { return statistics_; }
    AttentionOverviewView* attentionOverview() const { return overview_; }
    FirstFitLayout* chartsLayout() const { return charts_; }
    AdaptiveGridLayout* gridLayout() const { return grid_; }

private:
    QWidget* patterns();
    void full(QLayout* stack);

    ActivityStatistics statistics_;
    AppModel& model_;
    AttentionOverviewView* overview_ = nullptr;
    FirstFitLayout* charts_ = nullptr;
    AdaptiveGridLayout* grid_ = nullptr;
};

}  // namespace morrowlake
