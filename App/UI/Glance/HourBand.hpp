#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "App/UI/Glance/GlanceCells.hpp"
#include "App/UI/Glance/GlanceFill.hpp"

namespace morrowlake {

// The hours of the day as 24 cells shaded by active minutes, with the labels 00, 06, 12 and 18
// under them. Each cell is a child view of its own: its own hover target, whose card names the
// pointer's minute within the hour, and its own accessibility element.
class HourBand : public GlanceCells {
    Q_OBJECT
public:
    static constexpr int hours = 24;
    static constexpr qreal spacing = 1.5;
    static constexpr qreal rowSpacing = 4;  // between the cells and their labels
    static constexpr qreal cornerRadius = 1.5;
    static constexpr int labelPixelSize = 9;
    static constexpr std::array<int, 4> labelHours{0, 6, 12, 18};
    static constexpr GlanceFill empty{GlanceFill::Colour::primary, 0.06};

    HourBand(std::vector<int64_t> minutesByHour, qreal height, const QString& period, QWidget* parent = nullptr);

    // The hour's entry; 0 past the end of the list.
    static int64_t minutes(const std::vector<int64_t>& minutesByHour, int hour);
    // The hour's intensity against the list's peak (taken as 1 below 2); none for no minutes.
    static std::optional<int> step(const std::vector<int64_t>& minutesByHour, int hour);
    static GlanceFill fill(const std::vector<int64_t>& minutesByHour, int hour);
    // The 24 cells of a band `width` wide and `height` high.
    static std::vector<QRectF> cells(qreal width, qreal height);
    // The four label columns, an equal quarter of the width each, under cells `height` high.
    static std::vector<QRectF> labelColumns(qreal width, qreal height);
    static QFont labelFont();
    static qreal labelRowHeight();

    // The spoken label of an hour's cell.
    static QString accessibilityLabel(int hour, int64_t minutes);

    const std::vector<int64_t>& minutesByHour() const { return minutesByHour_; }
    // Shows other minutes in place: the cells and their cards follow, the size stays.
    void setMinutes(std::vector<int64_t> minutesByHour, const QString& period);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    std::vector<QRect> cellGeometries() const override;

private:
    void describeCells(const QString& period);

    std::vector<int64_t> minutesByHour_;
    qreal height_;
};

}  // namespace morrowlake
