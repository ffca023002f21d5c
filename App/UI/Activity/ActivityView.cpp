#include "App/UI/Activity/ActivityView.hpp"

namespace morrowlake {

ActivityView::ActivityView(AppModel& model, int labelWidth, int totalWidth, QWidget* parent)
    : QWidget(parent), model(model), labelWidth(labelWidth), totalWidth(totalWidth) {
    setObjectName("activity-view");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace morrowlake
