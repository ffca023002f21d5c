#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

#include "App/UI/Glance/GlanceFill.hpp"

namespace morrowlake {

// One ranked row of a statistics display: the name, the value at the trailing edge and, when
// there is a share, a thin bar under them. One accessibility element and one hover target.
class GlanceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal spacing = 3;         // between the text line and the share bar
    static constexpr qreal minimumGap = 8;      // between the name and the value
    static constexpr qreal barHeight = 3;
    static constexpr qreal minimumFillWidth = 2;
    static constexpr GlanceFill track{GlanceFill::Colour::primary, 0.06};
    static constexpr GlanceFill fill{GlanceFill::Colour::accent, 0.55};

    GlanceRow(const QString& name, const QString& value, std::optional<double> fraction, bool isMonospaced,
              const std::optional<QString>& helpText, QWidget* parent = nullptr);

    // Where each part lies in a row `width` wide; the two texts share a first baseline.
    struct Geometry {
        QString name;  // cut in the middle when it does not fit
        QPointF nameOrigin;   // baseline start
        QPointF valueOrigin;  // baseline start
        std::optional<QRectF> track;
        std::optional<QRectF> fill;
        QSizeF size;
    };
    static Geometry geometry(qreal width, const QString& name, const QString& value, std::optional<double> fraction,
                             bool isMonospaced);
    // The fraction clamped to 0…1 of the width, never narrower than 2 points.
    static qreal fillWidth(double fraction, qreal width);
    static QFont nameFont(bool isMonospaced);
    static QFont valueFont();
    // The help text, else the name over the value.
    static QString hoverText(const QString& name, const QString& value, const std::optional<QString>& helpText);

    const QString& name() const { return name_; }
    const QString& value() const { return value_; }
    std::optional<double> fraction() const { return fraction_; }
    // Shows other texts and share in place; the layout is asked again only when the size moved.
    void setContent(const QString& name, const QString& value, std::optional<double> fraction,
                    const std::optional<QString>& helpText);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QString value_;
    std::optional<double> fraction_;
    bool isMonospaced_;
};

}  // namespace morrowlake
