#include "App/UI/Activity/ActivitySidebar.hpp"

namespace morrowlake {

ActivitySidebar::ActivitySidebar(ActivityModel& pane, Navigator& navigator, std::function<bool()> isVisible,
                                 QWidget* parent)
    : QWidget(parent), pane(pane), navigator(navigator), isVisible(std::move(isVisible)) {
    setObjectName("activity-sidebar");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

}  // namespace morrowlake
