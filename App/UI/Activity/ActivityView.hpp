#pragma once

#include <QWidget>

namespace morrowlake {

class AppModel;

// The Activity section of the main window: the page of lanes, timelines and statistics of the
// navigator's period. It reads the navigator and the theme from the view environment.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    // The widths in points of the label column and of the total column.
    ActivityView(AppModel& model, int labelWidth, int totalWidth, QWidget* parent = nullptr);

    AppModel& model;
    const int labelWidth;
    const int totalWidth;
};

}  // namespace morrowlake
