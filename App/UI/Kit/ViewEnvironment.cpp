#include "App/UI/Kit/ViewEnvironment.hpp"

#include <QWidget>

namespace morrowlake {

namespace {
// The holder is a child of the widget it serves, found by this name.
const char* const holderName = "morrowlake-view-environment";
}  // namespace

ViewEnvironment::ViewEnvironment(QWidget* widget) : QObject(widget) {
    if (widget) setObjectName(holderName);
}

ViewEnvironment* ViewEnvironment::existingHolder(const QWidget* widget) {
    return widget->findChild<ViewEnvironment*>(holderName, Qt::FindDirectChildrenOnly);
}

ViewEnvironment* ViewEnvironment::holder(QWidget* widget) {
    if (ViewEnvironment* found = existingHolder(widget)) return found;
    return new ViewEnvironment(widget);
}

const std::any* ViewEnvironment::lookUp(const QWidget* widget, std::type_index type) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (ViewEnvironment* found = existingHolder(current)) {
            auto value = found->values_.find(type);
            if (value != found->values_.end()) return &value->second;
        }
    }
    return nullptr;
}

ViewEnvironment& ViewEnvironment::notifier() {
    static ViewEnvironment* shared = new ViewEnvironment(nullptr);
    return *shared;
}

void ViewEnvironment::changedBelow(QWidget* root) {
    root->update();
    emit notifier().changed(root);
}

QMetaObject::Connection ViewEnvironment::observe(QWidget* view, std::function<void()> onChange) {
    return connect(&notifier(), &ViewEnvironment::changed, view, [view, onChange = std::move(onChange)](QWidget* root) {
        // Up through every parent, the windows of sheets and popovers included.
        for (const QWidget* current = view; current; current = current->parentWidget()) {
            if (current == root) {
                onChange();
                return;
            }
        }
    });
}

}  // namespace morrowlake
