#pragma once

#include <QRectF>
#include <QWidget>

#include <array>

class QFontMetricsF;

namespace morrowlake {

// The legend of the four intensity steps: "less", four swatches of the theme's accent at the
// ramp's opacities, faintest first, then "more". Whatever the data, always the same four; they
// follow the accent when the theme changes. One accessibility element.
class IntensityLegend : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* accessibilityLabel = "Intensity ramp, four steps from trace to deep";
    static constexpr qreal spacing = 8;
    static constexpr qreal swatchSpacing = 3;
    static constexpr qreal swatchSide = 10;
    static constexpr qreal swatchRadius = 2;

    // Where each part lies, from the metrics of the label font; the parts centred vertically.
    struct Geometry {
        QRectF less;
        std::array<QRectF, 4> swatches;  // steps 0…3
        QRectF more;
        QSizeF size;
    };
    static Geometry geometry(const QFontMetricsF& labelMetrics);

    explicit IntensityLegend(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morrowlake
