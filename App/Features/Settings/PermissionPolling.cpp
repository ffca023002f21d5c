#include "App/Features/Settings/PermissionPolling.hpp"

#include <exception>

#include "App/Shell/MainThread.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

PermissionPolling::PermissionPolling(Services services)
    : services_(std::make_shared<const Services>(std::move(services))) {}

void PermissionPolling::show(bool windowVisible) {
    // A change of visibility starts afresh; the same one while shown keeps the rounds going.
    const std::optional<Key>& current = task_.key();
    if (current && current->windowVisible == windowVisible) return;
    startRound(Key{windowVisible, 0});
}

void PermissionPolling::hide() {
    task_.cancel();
    polling_.reset();
}

bool PermissionPolling::isPolling() const { return polling_ == task_.generation(); }

void PermissionPolling::startRound(Key key) {
    PermissionPolling* owner = this;
    std::shared_ptr<const Services> services = services_;
    std::shared_ptr<Refreshes> refreshes = refreshes_;
    task_.start(key, [owner, services, refreshes](Key started, KeyedTask<Key>::Run run) {
        return round(owner, services, refreshes, started, std::move(run));
    });
    polling_ = task_.generation();
}

// The owner is touched only while the run is current: its task is cancelled when it goes.
MainTask<void> PermissionPolling::round(PermissionPolling* owner, std::shared_ptr<const Services> services,
                                        std::shared_ptr<Refreshes> refreshes, Key key, KeyedTask<Key>::Run run) {
    if (std::shared_ptr<MainEvent> last = refreshes->last; last && !last->isSet()) co_await last->wait();
    if (!run.isCurrent()) co_return;
    try {
        if (key.round == 0) {
            MainTask<void> started = services->bootstrap();
            co_await std::move(started);
            if (!run.isCurrent()) co_return;
        }
        if (key.windowVisible) {
            auto ended = std::make_shared<MainEvent>();
            refreshes->last = ended;
            MainTask<void> refreshed = services->refreshPermissionsIfChanged();
            try {
                co_await std::move(refreshed);
            } catch (...) {
                ended->set();
                throw;
            }
            ended->set();
            if (!run.isCurrent()) co_return;
            MainThread::after(services->interval, [owner, key, run] {
                if (run.isCurrent()) owner->startRound(Key{key.windowVisible, key.round + 1});
            });
            co_return;
        }
    } catch (...) {
        Log::app().failure("Permission polling stopped", std::current_exception());
    }
    if (run.isCurrent()) owner->polling_.reset();
}

}  // namespace morrowlake
