#include "App/UI/Kit/Accessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

#include <mutex>

namespace morrowlake {

namespace {

const char* const headingProperty = "accessibleHeading";

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* headingInterface(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (!label || !label->property(headingProperty).toBool()) return nullptr;
    return new HeadingAccessible(label);
}

}  // namespace

void Accessibility::applyTo(QWidget* widget) const {
    if (identifier) widget->setObjectName(*identifier);
    if (label) widget->setAccessibleName(*label);
    if (hint) widget->setAccessibleDescription(*hint);
    if (help) widget->setToolTip(*help);
}

void Accessibility::markHeading(QLabel* label) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(headingInterface); });
    label->setProperty(headingProperty, true);
}

}  // namespace morrowlake
