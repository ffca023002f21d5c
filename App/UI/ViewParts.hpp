#pragma once

#include "App/UI/Activity/ActivityStatisticsView.hpp"
#include "App/UI/Activity/ActivityView.hpp"
#include "App/UI/MainWindow/MainWindow.hpp"
#include "App/UI/MenuBar/MenuBarPopover.hpp"

namespace morrowlake {

class AppModel;

// The shell's wiring: each view's narrow parts, taken from the application model. The views
// themselves never see that model.
ActivityStatisticsView::MakeOverview attentionOverviews(AppModel& model);
ActivityView::Parts activityViewParts(AppModel& model);
MainWindow::Parts mainWindowParts(AppModel& model);
MenuBarPopover::Parts menuBarParts(AppModel& model);

}  // namespace morrowlake
