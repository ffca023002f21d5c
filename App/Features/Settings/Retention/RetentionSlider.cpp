#include "App/Features/Settings/Retention/RetentionSlider.hpp"

#include <cmath>

#include "App/Features/Settings/PaneRules.hpp"

namespace morrowlake {

// Shared with the apply tasks, which may run after the slider is gone.
struct RetentionSlider::State {
    Services services;
    std::optional<int64_t> draftDays;
    uint64_t generation = 0;  // the last apply started; a newer one cancels a waiting one
    bool waiting = false;

    void setDraft(std::optional<int64_t> value) {
        if (draftDays == value) return;
        draftDays = value;
        if (services.changed) services.changed();
    }
};

RetentionSlider::RetentionSlider(Services services)
    : state_(std::make_shared<State>(State{std::move(services), {}, 0, false})) {}

// A waiting apply keeps its time; only the redraw of this view stops.
RetentionSlider::~RetentionSlider() { state_->services.changed = nullptr; }

const std::optional<int64_t>& RetentionSlider::draftDays() const { return state_->draftDays; }

bool RetentionSlider::pendingApply() const { return state_->waiting; }

int64_t RetentionSlider::shownWindow() const {
    const Services& services = state_->services;
    return state_->draftDays.value_or(services.storedWindow ? services.storedWindow() : 0);
}

void RetentionSlider::setRetentionBinding(double value) {
    state_->setDraft(static_cast<int64_t>(std::llround(value)));
    if (!isDragging_) applyDraft(quietPeriod);
}

void RetentionSlider::setDragging(bool dragging) {
    if (isDragging_ == dragging) return;
    isDragging_ = dragging;
    if (!dragging) applyDraft(std::chrono::milliseconds(0));
}

void RetentionSlider::applyDraft(std::chrono::milliseconds delay) {
    const uint64_t mine = ++state_->generation;
    if (delay <= std::chrono::milliseconds(0)) {
        state_->waiting = false;
        PaneRules::start(apply(state_));
        return;
    }
    state_->waiting = true;
    MainThread::Action fire = [state = state_, mine] {
        if (state->generation != mine) return;  // cancelled by a newer change
        state->waiting = false;
        PaneRules::start(apply(state));
    };
    if (state_->services.timer) {
        state_->services.timer(delay, std::move(fire));
    } else {
        MainThread::after(delay, std::move(fire));
    }
}

MainTask<void> RetentionSlider::apply(std::shared_ptr<State> state) {
    const std::optional<int64_t> days = state->draftDays;
    if (!days) co_return;
    const int64_t stored = state->services.storedWindow ? state->services.storedWindow() : 0;
    // A save that has begun always finishes.
    if (*days != stored && state->services.save) co_await state->services.save(*days);
    // A newer change keeps its draft for its own apply.
    if (state->draftDays == days) state->setDraft(std::nullopt);
}

}  // namespace morrowlake
