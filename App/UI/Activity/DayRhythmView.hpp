#pragma once

#include <QWidget>

#include "App/Features/Activity/DayRhythm.hpp"

namespace morrowlake {

class FirstFitLayout;
class GlanceRow;
class GlanceSection;
class HourBand;

// One day's statistics section: the hour band, the day's rhythm and the agents' prompts, side by
// side while each section gets 220 points, stacked otherwise.
class DayRhythmView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumSectionWidth = 220;

    DayRhythmView(DayStats stats, std::string dayKey, QWidget* parent = nullptr);

    // Shows another day's statistics in the same sections while they hold the same rows:
    // equal statistics change nothing; false, changing nothing, when the rows differ.
    bool setStats(DayStats stats, std::string dayKey);

    const DayRhythm& rhythm() const { return rhythm_; }
    FirstFitLayout* sectionsLayout() const { return sections_; }

private:
    DayRhythm rhythm_;
    FirstFitLayout* sections_;
    HourBand* band_;
    std::vector<GlanceRow*> rhythmRows_;
    std::vector<GlanceRow*> promptRows_;
    bool hasPrompts_ = false;
};

}  // namespace morrowlake
