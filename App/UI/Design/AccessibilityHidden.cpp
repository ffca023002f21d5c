#include "App/UI/Design/AccessibilityHidden.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <mutex>

namespace morrowlake {

namespace {

const char* const hiddenProperty = "morrowlake.accessibilityHidden";

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Asked for every object before Qt's own interfaces; answers only for the marked views.
QAccessibleInterface* hiddenInterface(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->property(hiddenProperty).toBool()) return nullptr;
    return new HiddenAccessible(widget);
}

}  // namespace

void hideFromAccessibility(QWidget* view) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(hiddenInterface); });
    view->setProperty(hiddenProperty, true);
}

bool isHiddenFromAccessibility(const QWidget* view) { return view->property(hiddenProperty).toBool(); }

}  // namespace morrowlake
