#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "App/Shell/KeyedTask.hpp"
#include "App/Shell/MainTask.hpp"

namespace morrowlake {

// The Settings section's permission polling: while the section is on screen it waits for
// start-up, then, while one of the application's windows is visible, re-reads the permission
// snapshot every `interval`, so a grant made elsewhere shows without a manual refresh. Never two
// refreshes at once: a replaced round's refresh ends before the next one starts. Main thread only.
class PermissionPolling {
public:
    struct Services {
        std::chrono::milliseconds interval{2000};
        std::function<MainTask<void>()> bootstrap;
        std::function<MainTask<void>()> refreshPermissionsIfChanged;
    };

    explicit PermissionPolling(Services services);
    PermissionPolling(const PermissionPolling&) = delete;
    PermissionPolling& operator=(const PermissionPolling&) = delete;

    // The section is on screen, and whether a window is visible now; again when that changes.
    void show(bool windowVisible);
    // The section left the screen: nothing more ticks.
    void hide();
    // Whether polling is under way: a round running or waiting for its time.
    bool isPolling() const;
    const Services& services() const { return *services_; }

private:
    struct Key {
        bool windowVisible;
        std::uint64_t round;
        bool operator==(const Key&) const = default;
    };
    // The last refresh's end, shared with the rounds that outlive a replaced start.
    struct Refreshes {
        std::shared_ptr<MainEvent> last;
    };

    void startRound(Key key);
    static MainTask<void> round(PermissionPolling* owner, std::shared_ptr<const Services> services,
                                std::shared_ptr<Refreshes> refreshes, Key key, KeyedTask<Key>::Run run);

    std::shared_ptr<const Services> services_;
    std::shared_ptr<Refreshes> refreshes_ = std::make_shared<Refreshes>();
    // The generation of the start whose rounds go on; none once the last round ended.
    std::optional<std::uint64_t> polling_;
    KeyedTask<Key> task_;
};

}  // namespace morrowlake
