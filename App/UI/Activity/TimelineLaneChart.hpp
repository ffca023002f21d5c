#pragma once

#include <QAccessible>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/Calendar.hpp"

#include "Core/Presentation/ActivityTimelinePresentation.hpp"
#include "Core/Presentation/TimelineAxis.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"

class QAccessibleInterface;

namespace morrowlake {

// Where a lane chart's cells, bars and marks lie: one row of equal cells 3 points apart, all
// plain arithmetic so hits and drawing agree.
struct TimelineLaneGeometry {
    static constexpr qreal height = 28;
    static constexpr qreal gap = 3;
    static constexpr qreal cornerRadius = 3;
    static constexpr qreal barInset = 6;
    static constexpr qreal barRadius = 2;
    static constexpr qreal minimumBar = 2;
    static constexpr qreal slashInset = 3;

    std::size_t count = 0;
    qreal width = 0;

    TimelineRowLayout layout() const { return {static_cast<int64_t>(count), width, gap}; }
    // (W − 3 × (n − 1)) ÷ n, which may be negative; `w` is that at least 0.
    qreal unclampedCellWidth() const;
    qreal cellWidth() const;
    QRectF cell(std::size_t index, qreal chartHeight = height) const;
    // The cell under x; none outside the row, in a gap or without room for cells.
    std::optional<std::size_t> index(qreal x) const;
    // The bar of an interval of the bin at `index`; none when the bin is empty or ends before
    // it starts, or when nothing of the bar is left inside the cell.
    std::optional<QRectF> bar(std::size_t index, const TimelineScale::Bin& bin, const ActivityTimeline::Interval& interval,
                              qreal chartHeight = height) const;
    // The stroke over a cell of a bin without history, bottom left to top right.
    QLineF slash(std::size_t index, qreal chartHeight = height) const;
};

// One lane of the timeline: a row of cells, filled by intensity or showing the lane's intervals
// as swimlane bars, with the page's selected bin outlined. A click, the arrow keys or an
// assistive technology picks a cell through `select`; the selection itself lives in the page.
class TimelineLaneChart : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* noSelectionValue = "No segment selected";
    static constexpr const char* hint =
        "Use Left and Right Arrow to inspect segments, Return or Space to open details, and Escape to close them.";

    // The lane's wording: the presentation's lane texts and its cell texts by bin start, fetched
    // once per input.
    struct Formatted {
        ActivityTimelinePresentation::Lane lane;
        std::map<int64_t, ActivityTimelinePresentation::Cell> cells;
    };
    struct Inputs {
        ActivityTimeline::Lane lane;
        bool swimlane = false;
        int64_t peak = 0;
        std::optional<int64_t> selectedBin;
        std::optional<Formatted> formatted;
        std::function<void(int64_t)> select;
    };
    enum class KeyResult { handled, ignored };

    explicit TimelineLaneChart(Inputs inputs, QWidget* parent = nullptr);
    ~TimelineLaneChart() override;

    // A new chart value from the page; `keyboardIndex` follows its selection when that moved.
    void setInputs(Inputs inputs);
    // Only the selection moved: the cell texts stay.
    void setSelectedBin(std::optional<int64_t> bin);
    const Inputs& inputs() const { return inputs_; }

    std::size_t keyboardIndex() const { return keyboardIndex_; }
    // Where the keys stand, carried over to a new row of the same lane; clamped, selects nothing.
    void setKeyboardIndex(std::size_t index);
    bool hasKeyboardFocus() const { return hasFocus(); }
    KeyResult moveKeyboardBin(int delta);
    KeyResult activateKeyboardBin();
    // A click at x: focuses the chart and picks the cell there; nothing outside every cell.
    void click(qreal x);
    TimelineLaneGeometry geometry() const { return {inputs_.lane.cells.size(), static_cast<qreal>(width())}; }

    // The page's pick, as a plain rule: the first cell of `bin`, else 0.
    static std::size_t followingIndex(const ActivityTimeline::Lane& lane, std::optional<int64_t> bin);
    // The card of the cell under `location`: its details (the lane's label without), with the
    // pointer's time first in swimlane mode, against the cell's rectangle.
    static std::optional<HoverDetailsHit> hoverHit(const Inputs& inputs, QPointF location, QSizeF size,
                                                   const Calendar& calendar = Calendar::current());
    // The chart's hover and hint text without a cell: the lane's details, else its label.
    static QString laneText(const Inputs& inputs);
    static QString accessibilityLabel(const Inputs& inputs);
    static QString accessibilityValue(const Inputs& inputs);
    static QString cellLabel(const Inputs& inputs, std::size_t index);
    static QString cellHint(const Inputs& inputs, std::size_t index);
    static QString cellIdentifier(const ActivityTimeline::Lane& lane, std::size_t index);
    // What a view or cell is found by: the identifier of a cell's interface, else the object's
    // name (which carries the identifier of a view).
    static QString accessibilityIdentifier(const QAccessibleInterface* interface);

    // Draws the chart's cells into `painter` over a width, as the widget does.
    static void paint(QPainter& painter, const Inputs& inputs, const Theme& theme, qreal width,
                      qreal height = TimelineLaneGeometry::height);

    // The interface of the cell's synthetic button, made on first ask; kept until the inputs change.
    QAccessibleInterface* accessibleCell(std::size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void followSelection();
    void dropAccessibleCells();
    void applyAccessibility();

    Inputs inputs_;
    std::size_t keyboardIndex_ = 0;
    mutable std::vector<QAccessible::Id> cellInterfaces_;
};

}  // namespace morrowlake
