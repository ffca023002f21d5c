#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "App/UI/Glance/GlanceCells.hpp"
#include "App/UI/Glance/GlanceFill.hpp"
#include "Core/Presentation/PopoverGlance.hpp"

namespace morrowlake {

// One day as a thin strip over its visible hours: a mark per stretch of presence (filled at the
// computer, outlined away) or, without stretches, hour blocks shaded by their minutes; the now
// line for today; every second hour labelled under it. The strip explains the pointer's place
// and reads the whole day out.
class DayRibbon : public GlanceCells {
    Q_OBJECT
public:
    static constexpr qreal spacing = 3;
    static constexpr qreal labelRowHeight = 11;
    static constexpr qreal trackRadius = 3;
    static constexpr qreal markRadius = 2;
    static constexpr qreal minimumMarkWidth = 2;
    static constexpr qreal nowWidth = 1.5;
    static constexpr qreal nowOverhang = 3;
    static constexpr GlanceFill track{GlanceFill::Colour::primary, 0.05};
    static constexpr GlanceFill awayBorder{GlanceFill::Colour::accent, 0.75};
    static constexpr GlanceFill nowFill{GlanceFill::Colour::primary, 0.8};

    DayRibbon(PopoverGlance::Day day, qreal height, QWidget* parent = nullptr);

    // The instant's place on the axis, 0 to 1.
    static double position(const DayAxis& axis, double instant);
    // A segment's or block's mark, in strip coordinates, cut to the strip's width.
    struct Mark {
        QRectF rect;
        GlanceFill fill;
        bool isOutline = false;
    };
    static Mark shape(const PopoverGlance::Segment& segment, const DayAxis& axis, qreal width, qreal height);
    static Mark shape(const PopoverGlance::HourBlock& block, const DayAxis& axis, qreal width, qreal height);
    // The now line, standing out above and below the strip, cut to its width.
    static QRectF nowLine(int64_t now, const DayAxis& axis, qreal width, qreal height);
    static std::vector<int> labelHours(const DayAxis& axis);
    // Where an hour's label is centred horizontally, in strip coordinates.
    static qreal labelCentre(const DayAxis& axis, int hour, qreal width);
    // A label's left edge: centred there, but kept inside the row, since a widget cannot draw
    // past its own edges (the first and last hour's labels would lose half their digits).
    static qreal labelLeft(const DayAxis& axis, int hour, qreal width, qreal labelWidth);
    static QString pointerText(const PopoverGlance::Day& day, double x, double width);
    static QString spoken(const PopoverGlance::Day& day);
    static QFont labelFont();

    const PopoverGlance::Day& day() const { return day_; }
    // The strip's own view: the hover target and the accessibility element.
    QWidget* strip() const { return strip_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    std::vector<QRect> cellGeometries() const override;

private:
    PopoverGlance::Day day_;
    qreal height_;
    QWidget* strip_;
};

}  // namespace morrowlake
