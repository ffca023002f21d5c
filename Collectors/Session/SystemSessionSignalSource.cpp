#include "Collectors/Session/SystemSessionSignalSource.hpp"

#include "Platform/Linux/Logind/LogindIdleHint.hpp"
#include "Platform/Linux/Logind/LogindMonitor.hpp"
#include "Platform/Linux/Logind/LogindSession.hpp"
#include "Platform/Linux/X11/ScreenSaverIdle.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <mutex>

namespace morrowlake {

namespace logind = platform::logind;

struct SystemSessionSignalSource::State {
    std::mutex lock;
    StreamFeed<SessionSignal> continuation;
    uint64_t generation = 0;  // which stream `continuation` feeds
    std::unique_ptr<logind::LogindMonitor> monitor;
    platform::x11::ScreenSaverIdle screenSaver;

    // Stops feeding: the old stream ends once its monitor is gone.
    void removeObservers() {
        std::unique_ptr<logind::LogindMonitor> monitor;
        StreamFeed<SessionSignal> feed;
        {
            std::lock_guard guard(lock);
            monitor = std::move(this->monitor);
            feed = std::move(continuation);
            continuation = {};
        }
        // Unregistered after unlocking; joining the monitor's thread happens here.
        monitor.reset();
    }
};

SystemSessionSignalSource::SystemSessionSignalSource(asio::any_io_executor blocking)
    : state_(std::make_shared<State>()), blocking_(std::move(blocking)) {}

SystemSessionSignalSource::~SystemSessionSignalSource() { state_->removeObservers(); }

LatestStream<SessionSignal> SystemSessionSignalSource::signals() {
    auto [feed, stream] = LatestStream<SessionSignal>::make(64);
    state_->removeObservers();

    auto handler = [feed = feed, weak = std::weak_ptr<State>(state_)](logind::SessionEvent event) {
        auto yield = [&](SessionSignal signal) { return feed.yield(signal); };
        switch (event) {
            case logind::SessionEvent::locked: yield(SessionSignal::screenLocked); break;
            case logind::SessionEvent::unlocked: yield(SessionSignal::screenUnlocked); break;
            case logind::SessionEvent::resignedActive: yield(SessionSignal::sessionResignedActive); break;
            case logind::SessionEvent::becameActive: yield(SessionSignal::sessionBecameActive); break;
            case logind::SessionEvent::resumed: yield(SessionSignal::didWake); break;
            case logind::SessionEvent::preparingForSleep:
                // Nobody reads the stream: let the machine sleep at once.
                if (!yield(SessionSignal::willSleep))
                    if (auto state = weak.lock()) {
                        std::lock_guard guard(state->lock);
                        if (state->monitor) state->monitor->releaseSleepDelay();
                    }
                break;
        }
    };
    auto monitor = std::make_unique<logind::LogindMonitor>(std::move(handler));
    uint64_t generation = 0;
    {
        std::lock_guard guard(state_->lock);
        state_->continuation = feed;
        state_->monitor = std::move(monitor);
        generation = ++state_->generation;
    }
    // A stream that a later call already replaced leaves the newer one's observers in place.
    std::weak_ptr<State> weak = state_;
    // (Holding the feed here would keep the stream alive through its own handler.)
    stream.onTermination([weak, generation] {
        auto state = weak.lock();
        if (!state) return;
        bool current = false;
        {
            std::lock_guard guard(state->lock);
            current = state->continuation && state->generation == generation;
        }
        if (current) state->removeObservers();
    });
    return std::move(stream);
}

void SystemSessionSignalSource::signalHandled(const SessionSignal& signal) {
    if (signal.value != SessionSignal::willSleep) return;
    std::lock_guard guard(state_->lock);
    if (state_->monitor) state_->monitor->releaseSleepDelay();
}

asio::awaitable<double> SystemSessionSignalSource::idleSeconds() {
    auto probe = [state = state_]() -> asio::awaitable<double> {
        if (auto seconds = state->screenSaver.idleSeconds()) co_return *seconds;
        auto hint = logind::idleHint();
        if (!hint || !hint->idle) co_return 0.0;
        auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        double seconds = (double(now) - double(hint->sinceMicroseconds)) / 1e6;
        co_return seconds > 0 ? seconds : 0.0;
    };
    return asio::co_spawn(blocking_, std::move(probe), asio::use_awaitable);
}

asio::awaitable<bool> SystemSessionSignalSource::isScreenLocked() {
    auto probe = []() -> asio::awaitable<bool> { co_return logind::lockedHint().value_or(false); };
    return asio::co_spawn(blocking_, std::move(probe), asio::use_awaitable);
}

SystemSessionSignalSource::Availability SystemSessionSignalSource::availability() {
    Availability result;
    result.screenSaver = state_->screenSaver.idleSeconds().has_value();
    result.logind = logind::lockedHint().has_value();
    return result;
}

}  // namespace morrowlake
