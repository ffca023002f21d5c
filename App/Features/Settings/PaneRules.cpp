#include "App/Features/Settings/PaneRules.hpp"

#include <cstdint>
#include <exception>

#include "App/Shell/MainThread.hpp"

namespace morrowlake {

namespace {
int underWay = 0;
}  // namespace

int PaneRules::tasksUnderWay() { return underWay; }

void PaneRules::startCounted(MainTask<void> call) {
    ++underWay;
    MainTask<void>::startDetached(counted(std::move(call)));
}

MainTask<void> PaneRules::counted(MainTask<void> call) {
    // Counted down on every way out; a failure still goes on to the log.
    std::exception_ptr failure;
    try {
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    --underWay;
    if (failure) std::rethrow_exception(failure);
}

struct DebouncedSave::State {
    std::uint64_t generation = 0;
    Save pending;

    void run() {
        ++generation;
        if (Save save = std::exchange(pending, nullptr)) MainTask<void>::startDetached(save());
    }
};

DebouncedSave::DebouncedSave(std::chrono::milliseconds delay, MainThread::Scheduler timer)
    : delay_(delay), timer_(std::move(timer)), state_(std::make_shared<State>()) {}

DebouncedSave::~DebouncedSave() { flush(); }

void DebouncedSave::schedule(Save save) {
    state_->pending = std::move(save);
    const std::uint64_t mine = ++state_->generation;
    // The timer holds the state weakly: once flushed by the destructor there is nothing left to do.
    MainThread::Action due = [weak = std::weak_ptr<State>(state_), mine] {
        auto state = weak.lock();
        if (state && state->generation == mine) state->run();
    };
    if (timer_) {
        timer_(delay_, std::move(due));
    } else {
        MainThread::after(delay_, std::move(due));
    }
}

void DebouncedSave::flush() { state_->run(); }

void DebouncedSave::cancel() {
    ++state_->generation;
    state_->pending = nullptr;
}

bool DebouncedSave::isPending() const { return static_cast<bool>(state_->pending); }

}  // namespace morrowlake
