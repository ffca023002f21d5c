#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityPageRules.hpp"
#include "App/Features/Activity/ActivityPageModel.hpp"
#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/KeyedTask.hpp"
#include "App/UI/Activity/ActivityStatisticsView.hpp"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace morrowlake {

class ActivityPeriodControls;
class Navigator;

// The Activity section of the main window: the period bar, then one scrolling column of the
// page's rows for the navigator's period. It owns no activity data and starts no load: it passes
// the period, the chart width and whether it is on screen to the activity model, and the rows
// show what the model publishes at each moment. Rows are kept by id while what they show stays
// the same. Main thread.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    using Selection = ActivityPageModel::Selection;
    using PageRow = ActivityPageModel::PageRow;
    using FocusRequest = ActivityPageRules::FocusRequest;

    static constexpr int inset = 28;
    static constexpr int rowSpacing = 5;
    static constexpr int barInset = 12;
    static constexpr int sectionSpace = 19;
    static constexpr std::chrono::milliseconds focusPause{16};

    // What the page shows beyond the activity model: the navigator it follows when its view
    // environment holds none, and the rows that show the application's state, made by their
    // owner with what they follow.
    struct Parts {
        Navigator& navigator;
        std::function<QWidget*(QWidget* parent)> setupChecklist;
        ActivityStatisticsView::MakeOverview attentionOverview;
    };

    // The page of `activity`. The widths in points of the label column and of the total column.
    ActivityView(Parts parts, ActivityModel& activity, int labelWidth, int totalWidth, QWidget* parent = nullptr);
    ~ActivityView() override;

    ActivityModel& activity;
    const int labelWidth;
    const int totalWidth;

    Navigator& navigator() const { return navigator_; }
    ActivityPageModel& page() { return page_; }
    const ActivityPageModel& page() const { return page_; }

    std::vector<PageRow> pageRows() const;
    std::vector<PageRow> timelineRows(const ActivityTimelinePresentation& presentation) const;
    // Brings the rows in line with the models now (it otherwise follows on the next turn).
    void refreshRows();
    // Brings the row's top edge to the top of the visible area; nothing without that row. The row
    // stays the anchor while the rows settle, until the person scrolls or another scroll replaces it.
    void scrollTo(const std::string& id);
    // Selects the lane the navigator's highlight names once its day has loaded, and consumes it.
    void revealRoutedLane();

    QScrollArea* scrollArea() const { return scroll_; }
    ActivityPeriodControls* periodControls() const { return controls_; }
    QLabel* scaleCaption() const { return caption_; }
    // The row shown under that id; none when there is no such row.
    QWidget* row(const std::string& id) const;
    std::vector<std::string> rowIDs() const;
    // How many row views were made so far; equal rows are kept, not made again, and a summary
    // or statistics row made of the same parts shows a new snapshot in place.
    std::uint64_t rowsBuilt() const { return rowsBuilt_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A row's view and the row it was made from; the presentation its group or lane points into
    // is held while the view lives. A row equal by value to the one now asked for keeps its view.
    struct Built {
        QWidget* view = nullptr;
        PageRow row;
        ActivityModel::Presentation presentation;
    };
    // The model's values the shown summary, statistics, retained and placeholder rows draw.
    struct Shown {
        std::optional<DayStats> dayStats;
        std::optional<PlacesGlance> statistics;
        RangeNavigation range;
        std::shared_ptr<const PlacesRangeLoaded> legacy;
        std::optional<std::string> error;
    };

    void scheduleRefresh();
    void activityChanged(ActivityModel::Field field);
    void periodChanged();
    void upkeepChanged();
    void startFocus();
    void measureWidth();
    void followAnchor();
    void updateCaption();
    // Whether the row view shows what `row` would show now.
    bool unchanged(const Built& built, const PageRow& row) const;
    // Shows what `row` would show now in the row's own views, when it is made of the same parts;
    // false, changing nothing, otherwise.
    bool updatedInPlace(const Built& built, const PageRow& row);
    Shown shownNow() const;
    QWidget* pageRow(const PageRow& row);
    QWidget* intro();
    QWidget* summary();
    QWidget* title();
    QWidget* empty();
    QWidget* statistics();
    QWidget* retained();
    QWidget* footer();
    QWidget* placeholder();
    static MainTask<void> focusTracker(QPointer<ActivityView> self, FocusRequest request,
                                       KeyedTask<FocusRequest>::Run run);

    Parts parts_;
    Navigator& navigator_;
    ActivityPageModel page_;
    ActivityPeriodControls* controls_;
    QLabel* caption_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* rows_;
    std::map<std::string, Built> built_;
    std::vector<std::string> order_;
    Shown shown_;
    std::uint64_t rowsBuilt_ = 0;
    bool refreshPending_ = false;
    bool onScreen_ = false;
    // The row the page last scrolled to, kept at the top until the person scrolls.
    std::optional<std::string> anchor_;
    // The focus revision whose lane was found: a new tracker list no longer re-selects it.
    std::optional<int> servedFocus_;
    // The history revision the selection was made in: a cleared history drops it.
    int historyRevision_ = 0;
    KeyedTask<FocusRequest> focusTask_;
};

}  // namespace morrowlake
