#include "App/Startup/VisibleRefresh.hpp"

#include <coroutine>
#include <utility>

#include "App/Shell/MainThread.hpp"

namespace morrowlake {

// Cancellation of one refresh task. A cancelled sleep resumes at once, so a stopped task ends on
// the next turn of the loop instead of waiting out its interval.
struct VisibleRefresh::TaskState : std::enable_shared_from_this<TaskState> {
    bool cancelled = false;
    std::coroutine_handle<> sleeping;

    void cancel() {
        cancelled = true;
        if (auto waiter = std::exchange(sleeping, {})) detail::resumeOnMainLoop(waiter);
    }
};

// Holds the state by plain pointer (the task's frame owns it): g++ 12 destroys a braced
// temporary awaiter twice, so this one has nothing to destroy.
struct VisibleRefresh::Sleep {
    TaskState* state;
    std::chrono::milliseconds interval;

    bool await_ready() const noexcept { return state->cancelled; }
    void await_suspend(std::coroutine_handle<> waiter) {
        state->sleeping = waiter;
        // The timer holds the state weakly: a task that ended leaves nothing for it to resume.
        MainThread::after(interval, [weak = state->weak_from_this()] {
            auto alive = weak.lock();
            if (!alive) return;
            if (auto sleeper = std::exchange(alive->sleeping, {})) sleeper.resume();
        });
    }
    void await_resume() const noexcept {}
};

VisibleRefresh::VisibleRefresh(std::chrono::milliseconds interval, VisibilityChanged visibilityChanged, Refresh refresh)
    : interval_(interval), refresh_(std::move(refresh)), visibilityChanged_(std::move(visibilityChanged)) {}

VisibleRefresh::~VisibleRefresh() {
    stopTask();
    for (auto& [identity, reference] : windows_)
        for (auto& connection : reference.connections) QObject::disconnect(connection);
}

void VisibleRefresh::track(RefreshWindow* window) {
    if (window == nullptr) return;
    const void* identity = window->identity();
    auto earlier = windows_.find(identity);
    if (earlier != windows_.end()) {
        for (auto& connection : earlier->second.connections) QObject::disconnect(connection);
        windows_.erase(earlier);
    }
    WindowReference reference{QPointer<RefreshWindow>(window), {}};
    reference.connections.push_back(connect(window, &RefreshWindow::stateChanged, this, [this, window, identity] {
        auto entry = windows_.find(identity);
        if (entry != windows_.end() && entry->second.window == window) update(window);
    }));
    reference.connections.push_back(
        connect(window, &RefreshWindow::willClose, this, [this, identity] { closed(identity); }));
    // A window destroyed without closing counts as closed, so it cannot keep the refresh running.
    reference.connections.push_back(
        connect(window, &QObject::destroyed, this, [this, identity] { closed(identity); }));
    windows_.emplace(identity, std::move(reference));
    update(window);
}

void VisibleRefresh::update(RefreshWindow* window) {
    const void* identity = window->identity();
    if (window->isShown() && !window->isMinimised() && window->isExposed()) visible_.insert(identity);
    else visible_.erase(identity);
    reconcile();
    for (auto entry = windows_.begin(); entry != windows_.end();) {
        if (entry->second.window) {
            ++entry;
            continue;
        }
        visible_.erase(entry->first);
        entry = windows_.erase(entry);
        reconcile();
    }
}

void VisibleRefresh::closed(const void* identity) {
    visible_.erase(identity);
    reconcile();
}

void VisibleRefresh::reconcile() {
    bool now = !visible_.empty();
    if (now != hasVisibleWindows_) {
        hasVisibleWindows_ = now;
        if (visibilityChanged_) visibilityChanged_(now);
    }
    if (enabled && !visible_.empty()) {
        if (task_) return;
        task_ = std::make_shared<TaskState>();
        MainTask<void>::startDetached(run(QPointer<VisibleRefresh>(this), task_));
        return;
    }
    stopTask();
}

void VisibleRefresh::stopTask() {
    if (auto state = std::exchange(task_, nullptr)) state->cancel();
}

MainTask<void> VisibleRefresh::run(QPointer<VisibleRefresh> self, std::shared_ptr<TaskState> state) {
    if (state->cancelled || !self) co_return;
    co_await self->refresh_();
    while (true) {
        if (state->cancelled || !self) co_return;
        co_await Sleep{state.get(), self->interval_};
        if (state->cancelled || !self) co_return;
        co_await self->refresh_();
    }
}

}  // namespace morrowlake
