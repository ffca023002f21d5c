#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "App/UI/Glance/GlanceCells.hpp"
#include "App/UI/Glance/GlanceFill.hpp"
#include "Core/Presentation/RangeGlance.hpp"

namespace morrowlake {

// A bar chart of active minutes per column of a range, with sparse labels under the bars. Each
// bar is a child view of its own: its own hover target and accessibility element.
class GlanceBars : public GlanceCells {
    Q_OBJECT
public:
    using Detail = std::function<std::string(const RangeGlance::Bar&)>;

    static constexpr qreal rowSpacing = 4;  // between the bars and their labels
    static constexpr qreal labelRowHeight = 11;
    static constexpr qreal minimumBarHeight = 2;
    static constexpr qreal cornerRadius = 1.5;
    static constexpr int labelPixelSize = 9;

    GlanceBars(std::vector<RangeGlance::Bar> bars, qreal height, Detail detail = {}, QWidget* parent = nullptr);

    // 3 points between bars (and labels) below 15 bars, 1.5 from 15 on.
    static qreal spacing(size_t count);
    // Each bar's column in a chart `width` wide whose bars stand `height` high.
    static std::vector<QRectF> columns(size_t count, qreal width, qreal height);
    // The bar standing on its column's bottom edge: the fraction clamped to 0…1 of the column's
    // height, at least 2 points.
    static QRectF bar(const QRectF& column, double fraction);
    // A stub in the primary colour for an empty column; else the accent, full for the current
    // column and from 0.45 up to 0.85 by the fraction for the others.
    static GlanceFill fill(const RangeGlance::Bar& bar);

    // One label of the `labels` row: only major bars have one.
    struct Label {
        size_t index;
        QRectF column;  // the bar's column in the label row
        bool centred;   // over its column when every bar is major, else from its leading edge
        bool bold;      // the current column's
    };
    static std::vector<Label> labels(const std::vector<RangeGlance::Bar>& bars, qreal width, qreal height);
    // Where a label's text of `textWidth` stands, at its natural size (it may reach over the
    // neighbouring columns).
    static QRectF labelRect(const Label& label, qreal textWidth);
    static QFont labelFont(bool bold);

    // The bar's hover text and spoken label.
    QString text(const RangeGlance::Bar& bar) const;
    const std::vector<RangeGlance::Bar>& bars() const { return bars_; }
    // Shows other bars of the same count in place, their cards and spoken labels with them;
    // false, changing nothing, for another count.
    bool setBars(std::vector<RangeGlance::Bar> bars);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    std::vector<QRect> cellGeometries() const override;

private:
    std::vector<RangeGlance::Bar> bars_;
    qreal height_;
    Detail detail_;
};

}  // namespace morrowlake
