#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "App/Shell/MainTask.hpp"
#include "App/Shell/MainThread.hpp"

namespace morrowlake {

// The raw-retention slider's rule: one save per change. While the thumb is dragged only the
// draft moves and the release applies it; any other change applies 0.6 s after the last one.
// An apply saves only a window that differs from the stored one, then drops the draft so the
// stored window shows again (a failed save thus shows as the slider going back). A waiting
// apply outlives this object and runs at its time. Main thread only.
class RetentionSlider {
public:
    static constexpr int minimumDays = 3;
    static constexpr int maximumDays = 45;
    static constexpr std::chrono::milliseconds quietPeriod{600};

    struct Services {
        // The stored window as it is now.
        std::function<int64_t()> storedWindow;
        // Saves the window; must not reach into the pane (it outlives it).
        std::function<MainTask<void>(int64_t)> save;
        // The delay's timer; empty: the main loop's.
        MainThread::Scheduler timer;
        // Told whenever the draft changes, so the view redraws.
        std::function<void()> changed;
    };

    explicit RetentionSlider(Services services);
    ~RetentionSlider();
    RetentionSlider(const RetentionSlider&) = delete;
    RetentionSlider& operator=(const RetentionSlider&) = delete;

    const std::optional<int64_t>& draftDays() const;
    bool isDragging() const { return isDragging_; }
    // Whether an apply waits for its delay.
    bool pendingApply() const;
    // The draft, else the stored window.
    int64_t shownWindow() const;

    // The binding: reads the shown window; a write rounds (halves away from zero) into the
    // draft and, unless dragging, applies it after the quiet period.
    double retentionBinding() const { return static_cast<double>(shownWindow()); }
    void setRetentionBinding(double value);
    // The thumb's editing: the end applies at once.
    void setDragging(bool dragging);
    // Replaces any waiting apply with one after `delay` (zero: now).
    void applyDraft(std::chrono::milliseconds delay);

private:
    struct State;
    static MainTask<void> apply(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    bool isDragging_ = false;
};

}  // namespace morrowlake
