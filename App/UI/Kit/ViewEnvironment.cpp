#include "App/UI/Kit/ViewEnvironment.hpp"

#include <QHash>
#include <QWidget>

namespace morrowlake {

namespace {
// The holder is a child of the widget it serves, named so for a look in a debugger.
const char* const holderName = "morrowlake-view-environment";

// The holder of each widget that has one. Looked up from every view up through its parents, so
// a parent of many rows is not searched child by child. Never freed: a widget may go late.
QHash<const QWidget*, ViewEnvironment*>& holders() {
    static auto* map = new QHash<const QWidget*, ViewEnvironment*>();
    return *map;
}
}  // namespace

ViewEnvironment::ViewEnvironment(QWidget* widget) : QObject(widget), served_(widget) {
    if (!widget) return;
    setObjectName(holderName);
    holders().insert(widget, this);
}

ViewEnvironment::~ViewEnvironment() {
    if (served_) holders().remove(served_);
}

ViewEnvironment* ViewEnvironment::existingHolder(const QWidget* widget) { return holders().value(widget, nullptr); }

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
    Q_EMIT notifier().changed(root);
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
