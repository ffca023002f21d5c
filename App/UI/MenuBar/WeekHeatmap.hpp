#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Glance/GlanceFill.hpp"
#include "App/UI/MenuBar/PeriodHeader.hpp"
#include "Core/Presentation/PopoverGlance.hpp"

class QPainter;

namespace morrowlake {

// The rounded cell of an hour in the week heat map and of a day in the month calendar.
struct HeatCell {
    PopoverGlance::Cell cell;
    qreal radius = 2;

    static constexpr qreal borderWidth = 1;

    // How the case draws: a fill, or (future) only a border inside the edge.
    struct Style {
        GlanceFill fill;
        bool isOutline = false;
        bool operator==(const Style&) const = default;
    };
    static Style style(const PopoverGlance::Cell& cell);

    void paint(QPainter& painter, const QRectF& rect, const Theme& theme) const;
};

// A rounded rectangle's border of `width` drawn inside its edge.
void paintInnerBorder(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QColor& colour);

// The week as seven day rows of hour cells (Monday first) and an hour axis under them. A row
// opens its day; its cells explain the hour under the pointer.
class WeekHeatmap : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal rowSpacing = 2;
    static constexpr qreal columnSpacing = 6;
    static constexpr qreal labelWidth = 26;
    static constexpr qreal totalWidth = 52;
    static constexpr qreal cellSpacing = 2;
    static constexpr qreal cellHeight = 11;
    static constexpr qreal cellRadius = 2;
    static constexpr const char* rowHint = "Opens this day";

    WeekHeatmap(PopoverGlance::Week week, std::function<void(const std::string&)> onOpenDay, QWidget* parent = nullptr);

    // The hour under x in a cell stack `width` wide of `count` cells.
    static int pointerIndex(double x, double width, size_t count);
    static QString pointerText(const PopoverGlance::WeekRow& row, const std::vector<int>& hours, double x, double width);
    // The axis text of each hour: its label every third hour from 1, else empty.
    static std::vector<QString> axisLabels(const std::vector<int>& hours);
    // Where the cell stack of a row `width` wide lies, and its cells.
    static QRectF cellStack(qreal width, qreal rowHeight);
    static std::vector<QRectF> cells(size_t count, qreal stackWidth);
    static QString total(const PopoverGlance::WeekRow& row);
    static QString accessibilityLabel(const PopoverGlance::WeekRow& row);
    static QFont labelFont(bool isToday);
    static Appearance::Label labelColour(bool isToday);
    static QFont totalFont();
    static QFont axisFont();
    static qreal rowHeight();

    const PopoverGlance::Week& week() const { return week_; }
    const std::vector<QAbstractButton*>& rowButtons() const { return rows_; }
    // Each row's cell stack, the hover target.
    const std::vector<QWidget*>& cellStacks() const { return stacks_; }

private:
    PopoverGlance::Week week_;
    std::vector<QAbstractButton*> rows_;
    std::vector<QWidget*> stacks_;
};

}  // namespace morrowlake
