#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <vector>

#include "App/Features/Activity/LaneDetailsContent.hpp"

namespace morrowlake {

class ActivityPageState;

// Text items in as many columns of at least `minimumColumn` points as the width holds, rows
// `rowSpacing` apart; it reports the height it needs for a width.
class AdaptiveColumns : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumn = 130;
    static constexpr int rowSpacing = 8;

    explicit AdaptiveColumns(QWidget* parent = nullptr);

    void add(QWidget* item);
    const std::vector<QWidget*>& items() const { return items_; }
    static int columns(int width, std::size_t count);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QWidget*> items_;
};

// The card under a selected lane: what it is, the span it covers, a history warning, the time
// by source, file changes, what it includes and, for a swimlane bin, the exact intervals.
class LaneDetailsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 16;
    static constexpr int spacing = 12;
    static constexpr qreal cornerRadius = 10;
    static constexpr double backgroundOpacity = 0.08;
    static constexpr int entrySpacing = 6;

    // Closing clears the page's selection.
    LaneDetailsCard(LaneDetailsContent content, ActivityPageState& page, QWidget* parent = nullptr);

    const LaneDetailsContent& content() const { return content_; }
    QAbstractButton* closeButton() const { return close_; }
    // The "Includes …" disclosure of a tracker's lane; none for other lanes.
    QAbstractButton* disclosure() const { return disclosure_; }
    QWidget* entryList() const { return entries_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LaneDetailsContent content_;
    QAbstractButton* close_ = nullptr;
    QAbstractButton* disclosure_ = nullptr;
    QWidget* entries_ = nullptr;
};

}  // namespace morrowlake
