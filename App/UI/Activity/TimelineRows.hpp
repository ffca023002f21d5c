#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityPageModel.hpp"
#include "App/UI/Activity/TimelineLaneChart.hpp"

class QLabel;
class QVBoxLayout;

namespace morrowlake {

class ActivityModel;
class LaneDetailsCard;
class LaneSymbolView;
class Navigator;

// The tick strip over the chart column: one equal column per axis mark, each tick's label
// starting at its mark's column and free to run to the strip's end.
class TimelineAxisStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal stripHeight = 16;

    struct Label {
        QRectF frame;
        QString text;
        bool isMajor = false;
        bool operator==(const Label&) const = default;
    };
    // The ticks of `axis` over a strip `width` wide; with fewer than two marks the one column is
    // the whole strip.
    static std::vector<Label> labels(const TimelineAxis& axis, qreal width);
    static qreal columnWidth(const TimelineAxis& axis, qreal width);
    static QFont font(bool isMajor);

    explicit TimelineAxisStrip(TimelineAxis axis, QWidget* parent = nullptr);

    const TimelineAxis& axis() const { return axis_; }
    QSize sizeHint() const override { return QSize(200, static_cast<int>(stripHeight)); }
    QSize minimumSizeHint() const override { return QSize(0, static_cast<int>(stripHeight)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TimelineAxis axis_;
};

// The group header row: title, lane count, caption, the legend of a heat map, then the axis.
class TimelineGroupHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int topSpace = 19;
    static constexpr qreal swatchSide = 9;
    static constexpr qreal swatchRadius = 2;

    TimelineGroupHeader(const ActivityTimelinePresentation::Group& group, const ActivityTimeline& timeline,
                        const ActivityTimelinePresentation& presentation, const ActivityPageModel& page,
                        QWidget* parent = nullptr);

    QLabel* countLabel() const { return count_; }
    // The inline "Less … More" legend; none when the period is drawn as swimlanes.
    QWidget* legend() const { return legend_; }

private:
    QLabel* count_ = nullptr;
    QWidget* legend_ = nullptr;
};

// A lane's row line: the label button, the chart and the total, tinted while the page's
// selection is this lane. The lane outlives the line.
class TimelineLaneLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconWidth = 16;
    static constexpr int lineMargin = 6;
    static constexpr qreal tintRadius = 6;
    static constexpr double tintOpacity = 0.08;

    TimelineLaneLine(const ActivityTimeline::Lane& lane, const TimelineScale& scale, int64_t peak,
                     const std::optional<ActivityTimelinePresentation::Lane>& formatted,
                     const ActivityTimelinePresentation* presentation, ActivityPageModel& page, QWidget* parent = nullptr);

    // The lane's icon: changes, tracker, its one entry's, else its kind's.
    static std::string symbol(const ActivityTimeline::Lane& lane);
    // The chart's inputs of the lane in a page: swimlanes only for a lane that counts no changes.
    static TimelineLaneChart::Inputs chartInputs(const ActivityTimeline::Lane& lane, const TimelineScale& scale, int64_t peak,
                                                 const std::optional<ActivityTimelinePresentation::Lane>& formatted,
                                                 const ActivityTimelinePresentation* presentation,
                                                 ActivityPageModel& page);

    TimelineLaneChart* chart() const { return chart_; }
    QAbstractButton* labelButton() const { return labelButton_; }
    QLabel* totalLabel() const { return total_; }
    bool isTinted() const { return page_.isSelected(lane_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ActivityTimeline::Lane& lane_;
    ActivityPageModel& page_;
    QAbstractButton* labelButton_ = nullptr;
    TimelineLaneChart* chart_ = nullptr;
    QLabel* total_ = nullptr;
};

// A lane's row: its line, with the details card under it while the lane is selected. The lane,
// the timeline and the presentation outlive the row: the page makes new rows for a new
// presentation.
class TimelineLaneRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardSpace = 8;

    TimelineLaneRow(const ActivityTimeline::Lane& lane, const ActivityTimeline& timeline,
                    const ActivityTimelinePresentation& presentation, int64_t peak, ActivityPageModel& page,
                    QWidget* parent = nullptr);

    const std::string& laneID() const { return lane_.id; }
    TimelineLaneLine* line() const { return line_; }
    TimelineLaneChart* chart() const { return line_->chart(); }
    QAbstractButton* labelButton() const { return line_->labelButton(); }
    QLabel* totalLabel() const { return line_->totalLabel(); }
    bool isTinted() const { return line_->isTinted(); }
    // The open card; none while another lane (or nothing) is selected.
    LaneDetailsCard* card() const { return card_; }

private:
    void selectionChanged();

    const ActivityTimeline::Lane& lane_;
    const ActivityTimeline& timeline_;
    ActivityPageModel& page_;
    QVBoxLayout* layout_ = nullptr;
    TimelineLaneLine* line_ = nullptr;
    QPointer<LaneDetailsCard> card_;
};

// "Show all 9 lanes" under a collapsed group, "Show fewer" under an expanded one.
class TimelineToggleRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int topSpace = 4;

    struct Texts {
        QString title;
        QString accessibilityLabel;
        QString accessibilityValue;
        bool operator==(const Texts&) const = default;
    };
    static Texts texts(const ActivityTimelinePresentation::Group& group, bool isExpanded);

    TimelineToggleRow(const ActivityTimelinePresentation::Group& group, ActivityPageModel& page,
                      QWidget* parent = nullptr);

    QAbstractButton* button() const { return button_; }

private:
    void refresh();

    std::string key_;
    Texts collapsed_;
    Texts expanded_;
    ActivityPageModel& page_;
    QAbstractButton* button_ = nullptr;
};

// The page header block: the period's title and dates, the loading indicator and the mode.
class ActivityPageHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* customTitle = "Your activity";

    struct Texts {
        QString title;
        QString date;
        bool isLoading = false;
        // "Timeline" or "Heatmap" with its symbol, once there is a timeline.
        std::optional<QString> mode;
        std::string modeSymbol;
        bool operator==(const Texts&) const = default;
    };
    static Texts texts(const Navigator& navigator, const ActivityModel& model, Instant now,
                       const Calendar& calendar = Calendar::current());

    ActivityPageHeader(const Navigator& navigator, const ActivityModel& model, QWidget* parent = nullptr);

    const Texts& shown() const { return shown_; }

private:
    void refresh();

    const Navigator& navigator_;
    const ActivityModel& model_;
    Texts shown_;
    QLabel* title_ = nullptr;
    QLabel* date_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* mode_ = nullptr;
    LaneSymbolView* modeIcon_ = nullptr;
    QLabel* modeText_ = nullptr;
};

// The row views of the page's timeline groups, as the page asks for them.
struct ActivityTimelineRows {
    // A header, lane or toggle row; nothing for the page's other rows.
    static QWidget* timelineRow(const ActivityPageModel::PageRow& row, const ActivityTimeline& timeline,
                                const ActivityTimelinePresentation& presentation, ActivityPageModel& page,
                                QWidget* parent = nullptr);
    // "LANE", the tick strip and "TOTAL", on the lane rows' columns.
    static QWidget* axis(const TimelineAxis& axis, const ActivityPageModel& page, QWidget* parent = nullptr);
    // The row line of a lane; `presentation` gives the chart its cell texts.
    static TimelineLaneLine* laneRow(const ActivityTimeline::Lane& lane, const TimelineScale& scale, int64_t peak,
                                     const std::optional<ActivityTimelinePresentation::Lane>& formatted,
                                     const ActivityTimelinePresentation* presentation, ActivityPageModel& page,
                                     QWidget* parent = nullptr);
    static QWidget* header(const Navigator& navigator, const ActivityModel& model, QWidget* parent = nullptr);
    // A plain button in callout size drawn in the theme's accent: the toggle's and the jump links'.
    static QAbstractButton* accentButton(const QString& title, QWidget* parent = nullptr);
    // The card of a selected lane.
    static LaneDetailsCard* details(const ActivityTimeline::Lane& lane, const ActivityTimeline& timeline,
                                    ActivityPageModel& page, QWidget* parent = nullptr);
};

}  // namespace morrowlake
