#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "App/UI/Glance/GlanceCells.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "Core/Presentation/PopoverGlance.hpp"

class QAbstractButton;

namespace morrowlake {

// The month as a calendar: weekday initials, then a row of seven day cells and the week's total
// per calendar week. A day opens in the main window and explains itself on hover; the blank
// places around the month are nothing at all.
class MonthCalendar : public GlanceCells {
    Q_OBJECT
public:
    static constexpr qreal spacing = 3;
    static constexpr qreal totalWidth = 58;
    static constexpr qreal dayHeight = 22;
    static constexpr qreal cellRadius = 4;
    static constexpr qreal ringWidth = 1.5;
    static constexpr double ringOpacity = 0.85;
    static constexpr const char* dayHint = "Opens this day";

    enum class NumberColour { primary, tertiary, dark };

    MonthCalendar(PopoverGlance::Month month, std::function<void(const std::string&)> onOpenDay,
                  QWidget* parent = nullptr);

    // A day's button, clickable unless it is still to come; none for a blank place, which
    // stays an empty, unspoken rectangle.
    static QAbstractButton* cell(const PopoverGlance::MonthDay& day,
                                 const std::function<void(const std::string&)>& onOpenDay, QWidget* parent);
    static NumberColour numberStyle(const PopoverGlance::Cell& cell, ColorScheme scheme);
    static QColor colour(NumberColour number);
    // The seven day columns and the total's column of a calendar `width` wide, `top` and `height`.
    static std::vector<QRectF> columns(qreal width, qreal top, qreal height);
    static qreal headerHeight();
    static qreal rowTop(size_t row);
    static std::vector<QString> headerInitials();
    static QString total(const PopoverGlance::MonthRow& row);
    static QString totalAccessibilityLabel(const PopoverGlance::MonthRow& row);
    static QString accessibilityLabel(const PopoverGlance::MonthDay& day);
    static QString hoverText(const PopoverGlance::MonthDay& day);
    static QFont headerFont();
    static QFont numberFont();

    const PopoverGlance::Month& month() const { return month_; }
    // One button per day of the month, in order; blank places have none.
    const std::vector<QAbstractButton*>& dayButtons() const { return days_; }
    // The week totals' views, one per row.
    const std::vector<QWidget*>& totals() const { return totals_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    std::vector<QRect> cellGeometries() const override;

private:
    struct Placed {
        size_t row;
        size_t column;  // 7 for the total
    };

    PopoverGlance::Month month_;
    std::vector<QAbstractButton*> days_;
    std::vector<QWidget*> totals_;
    std::vector<Placed> placed_;
};

}  // namespace morrowlake
