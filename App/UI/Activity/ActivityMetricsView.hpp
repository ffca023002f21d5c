#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "App/Features/Activity/ActivityMetrics.hpp"
#include "App/UI/Activity/FilledPanel.hpp"

class QLabel;
class QToolButton;

namespace morrowlake {

// A tile's large number: 25 points semibold with tabular digits on one line, shrunk down to 70 %
// of that to fit its width, then cut with an ellipsis.
class MetricValueLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int pixelSize = 25;
    static constexpr qreal minimumScale = 0.7;

    explicit MetricValueLabel(const QString& text, QWidget* parent = nullptr);

    static QFont valueFont();
    // The scale the text is drawn at in `width`, 0.7 to 1.
    static qreal scale(const QString& text, qreal width);
    // What is drawn in `width`: the text, or the text cut at its smallest scale.
    static QString shown(const QString& text, qreal width);

    const QString& text() const { return text_; }
    // The layout is asked again only when the size moved.
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The four metric tiles of a period, the overlap note and the collapsed definitions of how each
// kind of time is counted, on a faint rounded card.
class ActivityMetricsView : public FilledPanel {
    Q_OBJECT
public:
    ActivityMetricsView(const ActivityTimeline::Totals& totals, const QString& period, QWidget* parent = nullptr);

    // Shows another period's numbers in the same tiles; equal numbers change nothing.
    void setTotals(const ActivityTimeline::Totals& totals, const QString& period);

    const ActivityMetrics& metrics() const { return metrics_; }
    // The tiles in order; each one hover target and one accessibility element.
    const std::vector<QWidget*>& tileViews() const { return tiles_; }
    QToolButton* definitionsToggle() const { return toggle_; }
    QWidget* definitionsView() const { return definitions_; }

private:
    // What a tile shows its texts in.
    struct TileParts {
        QLabel* title;
        MetricValueLabel* value;
        QLabel* detail;
    };
    QWidget* metric(const ActivityMetrics::Tile& tile);
    static void describe(QWidget* view, const ActivityMetrics::Tile& tile);
    static QLabel* definition(const ActivityMetrics::Definition& definition);

    ActivityMetrics metrics_;
    std::vector<QWidget*> tiles_;
    std::vector<TileParts> parts_;
    QToolButton* toggle_;
    QWidget* definitions_;
};

}  // namespace morrowlake
