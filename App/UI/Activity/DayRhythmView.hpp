#pragma once

#include <QWidget>

#include "App/Features/Activity/DayRhythm.hpp"

namespace morrowlake {

class FirstFitLayout;
class GlanceSection;

// One day's statistics section: the hour band, the day's rhythm and the agents' prompts, side by
// side while each section gets 220 points, stacked otherwise.
class DayRhythmView : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumSectionWidth = 220;

    DayRhythmView(DayStats stats, std::string dayKey, QWidget* parent = nullptr);

    const DayRhythm& rhythm() const { return rhythm_; }
    FirstFitLayout* sectionsLayout() const { return sections_; }

private:
    DayRhythm rhythm_;
    FirstFitLayout* sections_;
};

}  // namespace morrowlake
