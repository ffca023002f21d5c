#pragma once

#include <QWidget>

#include <functional>

namespace morrowlake {

class ActivityModel;
class Navigator;

// The upper part of the main window's sidebar: the periods and the user's trackers.
class ActivitySidebar : public QWidget {
    Q_OBJECT
public:
    // `isVisible`: whether one of the application's windows or its popover is visible.
    ActivitySidebar(ActivityModel& pane, Navigator& navigator, std::function<bool()> isVisible, QWidget* parent = nullptr);

    ActivityModel& pane;
    Navigator& navigator;
    const std::function<bool()> isVisible;
};

}  // namespace morrowlake
