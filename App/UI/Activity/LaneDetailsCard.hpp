#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "App/Features/Activity/LaneDetailsContent.hpp"
#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

class ActivityPageModel;

// A system symbol in a label colour, drawn at paint time so it follows the appearance.
class LaneSymbolView : public QWidget {
    Q_OBJECT
public:
    LaneSymbolView(std::string symbol, int side, Appearance::Label colour, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    void setSymbol(std::string symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    Appearance::Label colour_;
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
    // The figures fill as many columns of at least this width as fit, row by row.
    static constexpr int figureColumn = 130;
    static constexpr int figureSpacing = 8;

    // Closing clears the page's selection.
    LaneDetailsCard(LaneDetailsContent content, ActivityPageModel& page, QWidget* parent = nullptr);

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
