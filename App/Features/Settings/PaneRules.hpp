#pragma once

#include <QObject>
#include <QPointer>
#include <QSignalBlocker>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/MainThread.hpp"

namespace morrowlake {

// The rules every settings pane keeps. A pane is destroyed as soon as another tab is chosen, so:
// - a task a control starts runs its model call to the end, and writes back into the pane only
//   while the pane still exists;
// - a control set from the model never writes back (its signals are blocked meanwhile);
// - a debounced save still waiting when its pane goes is made at once, never dropped.
struct PaneRules {
    PaneRules() = delete;

    // Starts `call` in a main-thread task of its own; `apply` gets its result only while `pane`
    // lives. The call must not reach into the pane: give it the model, not the view.
    template <typename T, typename Apply>
    static void start(QObject* pane, MainTask<T> call, Apply apply) {
        startCounted(finish(QPointer<QObject>(pane), std::move(call), std::move(apply)));
    }
    // A call whose outcome reaches the pane through the model's observed fields alone.
    static void start(MainTask<void> call) { startCounted(std::move(call)); }
    template <typename T>
    static void start(MainTask<T> call) {
        startCounted(discard(std::move(call)));
    }
    // How many of those tasks have not ended yet (the model must outlive them).
    static int tasksUnderWay();

    // Sets `control` from the model without letting it report a change.
    template <typename Control, typename Update>
    static void quietly(Control* control, Update&& update) {
        const QSignalBlocker blocker(control);
        std::forward<Update>(update)(control);
    }

private:
    static void startCounted(MainTask<void> call);
    static MainTask<void> counted(MainTask<void> call);

    template <typename T, typename Apply>
    static MainTask<void> finish(QPointer<QObject> pane, MainTask<T> call, Apply apply) {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            if (pane) apply();
        } else {
            T result = co_await std::move(call);
            if (pane) apply(std::move(result));
        }
    }
    template <typename T>
    static MainTask<void> discard(MainTask<T> call) {
        (void)co_await std::move(call);
    }
};

// A save made `delay` after the last change, as for a colour dragged across a picker. Each
// `schedule` replaces the waiting save and starts the delay again; `flush` makes the waiting
// save now, `cancel` drops it; destroying it flushes. The save runs in a task of its own, so it
// must hold the model, never the pane. The delays run on `timer` (empty: the main loop's).
// Main thread only.
class DebouncedSave {
public:
    using Save = std::function<MainTask<void>()>;

    explicit DebouncedSave(std::chrono::milliseconds delay, MainThread::Scheduler timer = {});
    ~DebouncedSave();
    DebouncedSave(const DebouncedSave&) = delete;
    DebouncedSave& operator=(const DebouncedSave&) = delete;

    void schedule(Save save);
    void flush();
    void cancel();
    bool isPending() const;

private:
    struct State;
    std::chrono::milliseconds delay_;
    MainThread::Scheduler timer_;
    std::shared_ptr<State> state_;
};

}  // namespace morrowlake
