#include "App/UI/MenuBar/MonthCalendar.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Glance/GlanceGeometry.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/MenuBar/WeekHeatmap.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/WeekNavigation.hpp"
#include "Core/Presentation/ActivityDetails.hpp"

namespace morrowlake {

using Cell = PopoverGlance::Cell;

namespace {

class MonthDayButton : public FlatButton {
public:
    MonthDayButton(const PopoverGlance::MonthDay& day, QWidget* parent)
        : FlatButton(parent), day_(day), number_(QString::number(day.day.value_or(0))) {
        setFocusPolicy(Qt::NoFocus);
        setEnabled(day.cell.kind != Cell::Kind::future);
        setAccessibleName(MonthCalendar::accessibilityLabel(day));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        HeatCell{day_.cell, MonthCalendar::cellRadius}.paint(painter, frame, Theme::of(this));
        if (day_.isToday) {
            QColor ring = Appearance::label(Appearance::Label::primary);
            ring.setAlphaF(static_cast<float>(ring.alphaF() * MonthCalendar::ringOpacity));
            paintInnerBorder(painter, frame, MonthCalendar::cellRadius, MonthCalendar::ringWidth, ring);
        }
        painter.setFont(MonthCalendar::numberFont());
        painter.setPen(MonthCalendar::colour(MonthCalendar::numberStyle(day_.cell, Appearance::scheme())));
        painter.drawText(frame, Qt::AlignCenter, number_);
    }

private:
    PopoverGlance::MonthDay day_;
    QString number_;
};

class WeekTotal : public QWidget {
public:
    WeekTotal(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(WeekHeatmap::totalFont());
        painter.setPen(Appearance::label(Appearance::Label::secondary));
        painter.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

}  // namespace

MonthCalendar::MonthCalendar(PopoverGlance::Month month, std::function<void(const std::string&)> onOpenDay,
                             QWidget* parent)
    : GlanceCells(parent), month_(std::move(month)) {
    for (size_t row = 0; row < month_.rows.size(); ++row) {
        const PopoverGlance::MonthRow& week = month_.rows[row];
        for (size_t column = 0; column < week.days.size() && column < 7; ++column) {
            QAbstractButton* button = cell(week.days[column], onOpenDay, this);
            if (!button) continue;
            days_.push_back(button);
            addCell(button);
            placed_.push_back({row, column});
        }
        auto* total = new WeekTotal(MonthCalendar::total(week), this);
        total->setAccessibleName(totalAccessibilityLabel(week));
        totals_.push_back(total);
        addCell(total);
        placed_.push_back({row, 7});
    }
}

QAbstractButton* MonthCalendar::cell(const PopoverGlance::MonthDay& day,
                                     const std::function<void(const std::string&)>& onOpenDay, QWidget* parent) {
    if (!day.dayKey || !day.day) return nullptr;
    auto* button = new MonthDayButton(day, parent);
    hoverDetails(button, hoverText(day));
    // After the target, which takes the hint for its own text.
    button->setAccessibleDescription(QString::fromLatin1(dayHint));
    QObject::connect(button, &QAbstractButton::clicked, button, [onOpenDay, key = *day.dayKey] {
        if (onOpenDay) onOpenDay(key);
    });
    return button;
}

MonthCalendar::NumberColour MonthCalendar::numberStyle(const Cell& cell, ColorScheme scheme) {
    switch (cell.kind) {
        case Cell::Kind::future: return NumberColour::tertiary;
        case Cell::Kind::unknown:
        case Cell::Kind::quiet: return NumberColour::primary;
        case Cell::Kind::step: break;
    }
    if (cell.level >= 3) return NumberColour::dark;
    if (cell.level == 2 && scheme == ColorScheme::light) return NumberColour::dark;
    return NumberColour::primary;
}

QColor MonthCalendar::colour(NumberColour number) {
    switch (number) {
        case NumberColour::primary: return Appearance::label(Appearance::Label::primary);
        case NumberColour::tertiary: return Appearance::label(Appearance::Label::tertiary);
        case NumberColour::dark: break;
    }
    QColor black(Qt::black);
    black.setAlphaF(0.75f);
    return black;
}

std::vector<QRectF> MonthCalendar::columns(qreal width, qreal top, qreal height) {
    const qreal daysWidth = std::max<qreal>(0, width - totalWidth - spacing);
    std::vector<QRectF> result = glanceColumns(7, daysWidth, spacing, top, height);
    result.emplace_back(std::max<qreal>(0, width - totalWidth), top, totalWidth, height);
    return result;
}

qreal MonthCalendar::headerHeight() { return std::ceil(QFontMetricsF(headerFont()).height()); }

qreal MonthCalendar::rowTop(size_t row) { return headerHeight() + spacing + static_cast<qreal>(row) * (dayHeight + spacing); }

std::vector<QString> MonthCalendar::headerInitials() {
    std::vector<QString> result;
    for (const std::string& name : WeekNavigation::weekdayInitials())
        result.push_back(QString::fromStdString(name).left(1));
    return result;
}

QString MonthCalendar::total(const PopoverGlance::MonthRow& row) {
    return row.minutes ? QString::fromStdString(ActiveTimeFormatting::compact(*row.minutes)) : QString();
}

QString MonthCalendar::totalAccessibilityLabel(const PopoverGlance::MonthRow& row) {
    return row.minutes ? QStringLiteral("Week total, ") + QString::fromStdString(ActiveTimeFormatting::spoken(*row.minutes))
                       : QString();
}

QString MonthCalendar::accessibilityLabel(const PopoverGlance::MonthDay& day) {
    return QString::fromStdString(ActivityDetails::day(day.dayKey.value_or("")) + ", " +
                                  ActiveTimeFormatting::spoken(day.minutes));
}

QString MonthCalendar::hoverText(const PopoverGlance::MonthDay& day) {
    return QString::fromStdString(ActivityDetails::day(day.dayKey.value_or("")) + "\nActive time: " +
                                  ActiveTimeFormatting::compact(day.minutes));
}

QFont MonthCalendar::headerFont() { return TextStyle::system(10); }

QFont MonthCalendar::numberFont() { return TextStyle::system(10, QFont::Normal, TextStyle::Variant::monospacedDigits); }

QSize MonthCalendar::sizeHint() const {
    const qreal height = month_.rows.empty() ? headerHeight() : rowTop(month_.rows.size()) - spacing;
    return QSize(260, static_cast<int>(std::ceil(height)));
}

std::vector<QRect> MonthCalendar::cellGeometries() const {
    std::vector<QRect> made;
    for (const Placed& placed : placed_) made.push_back(glanceCell(columns(width(), rowTop(placed.row), dayHeight)[placed.column]));
    return made;
}

void MonthCalendar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(headerFont());
    painter.setPen(Appearance::label(Appearance::Label::tertiary));
    const std::vector<QRectF> header = columns(width(), 0, headerHeight());
    const std::vector<QString> initials = headerInitials();
    for (size_t index = 0; index < initials.size(); ++index) painter.drawText(header[index], Qt::AlignCenter, initials[index]);
    painter.drawText(header[7], Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("week"));
}

}  // namespace morrowlake
