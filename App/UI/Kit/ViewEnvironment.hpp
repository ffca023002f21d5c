#pragma once

#include <QMetaObject>
#include <QObject>

#include <any>
#include <functional>
#include <typeindex>
#include <unordered_map>

class QWidget;

namespace morrowlake {

// The presentation's own way to close itself (a sheet asks its owner, a popover closes).
struct Dismiss {
    std::function<void()> action;
    void operator()() const {
        if (action) action();
    }
};

// Values a window or a sheet hands down to every view inside it (the theme, the navigator, the
// hover surface, the dismiss action): set on a widget, read by that widget or any widget below
// it, the nearest setting winning. Each value is keyed by its type. Main thread only.
class ViewEnvironment : public QObject {
    Q_OBJECT
public:
    // Sets the value on `widget` and repaints what lies below it.
    template <typename T>
    static void set(QWidget* widget, T value) {
        holder(widget)->values_[typeid(T)] = std::move(value);
        changedBelow(widget);
    }
    template <typename T>
    static void remove(QWidget* widget) {
        if (ViewEnvironment* found = existingHolder(widget); found && found->values_.erase(typeid(T)) > 0)
            changedBelow(widget);
    }
    // The nearest value from `widget` up through its parents; none when nobody set one.
    template <typename T>
    static const T* find(const QWidget* widget) {
        const std::any* found = lookUp(widget, typeid(T));
        return found ? std::any_cast<T>(found) : nullptr;
    }
    template <typename T>
    static T value(const QWidget* widget, T fallback) {
        const T* found = find<T>(widget);
        return found ? *found : std::move(fallback);
    }

    // Calls `onChange` whenever a value is set or removed on `view` or above it; ends with `view`.
    static QMetaObject::Connection observe(QWidget* view, std::function<void()> onChange);

    ~ViewEnvironment() override;

Q_SIGNALS:
    void changed(QWidget* root);

private:
    explicit ViewEnvironment(QWidget* widget);
    static ViewEnvironment* holder(QWidget* widget);
    static ViewEnvironment* existingHolder(const QWidget* widget);
    static const std::any* lookUp(const QWidget* widget, std::type_index type);
    static void changedBelow(QWidget* root);
    static ViewEnvironment& notifier();

    const QWidget* served_;
    std::unordered_map<std::type_index, std::any> values_;
};

}  // namespace morrowlake
