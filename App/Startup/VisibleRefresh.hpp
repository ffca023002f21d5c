#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "App/Shell/MainTask.hpp"

namespace morrowlake {

// A window the periodic refresh follows, as the views' toolkit reports it: the Widgets side
// adapts a QWindow, tests pass fakes. It emits `stateChanged` whenever it is shown or hidden,
// minimised or restored, exposed or covered, or activated, and `willClose` as it closes.
class RefreshWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The toolkit window behind it, so two adapters of one window count as one.
    virtual const void* identity() const { return this; }
    virtual bool isShown() const = 0;
    virtual bool isMinimised() const = 0;
    virtual bool isExposed() const = 0;

Q_SIGNALS:
    void stateChanged();
    void willClose();
};

// Refreshes every `interval` while it is enabled and one of its windows can be seen, and tells
// its owner when "some window is visible" changes. Main thread only; never more than one task.
class VisibleRefresh : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<MainTask<void>()>;
    using VisibilityChanged = std::function<void(bool)>;

    VisibleRefresh(std::chrono::milliseconds interval, VisibilityChanged visibilityChanged, Refresh refresh);
    ~VisibleRefresh() override;
    VisibleRefresh(const VisibleRefresh&) = delete;
    VisibleRefresh& operator=(const VisibleRefresh&) = delete;

    // The owner switches it and then calls `reconcile`.
    bool enabled = false;

    // Tracks a window (replacing an earlier entry for the same identity) and evaluates it.
    void track(RefreshWindow* window);
    // Reports a visibility change and starts or stops the refresh task.
    void reconcile();

    std::chrono::milliseconds interval() const { return interval_; }
    bool hasVisibleWindows() const { return hasVisibleWindows_; }
    bool isRunning() const { return task_ != nullptr; }
    std::size_t trackedWindows() const { return windows_.size(); }

private:
    struct WindowReference {
        QPointer<RefreshWindow> window;
        std::vector<QMetaObject::Connection> connections;
    };
    struct TaskState;
    struct Sleep;

    void update(RefreshWindow* window);
    void closed(const void* identity);
    void stopTask();
    static MainTask<void> run(QPointer<VisibleRefresh> self, std::shared_ptr<TaskState> state);

    std::map<const void*, WindowReference> windows_;
    std::set<const void*> visible_;
    std::shared_ptr<TaskState> task_;
    std::chrono::milliseconds interval_;
    Refresh refresh_;
    VisibilityChanged visibilityChanged_;
    bool hasVisibleWindows_ = false;
};

}  // namespace morrowlake
