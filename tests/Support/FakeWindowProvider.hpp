#pragma once

#include "Collectors/Framework/WindowProvider.hpp"
#include "Core/Concurrency/AsyncEvent.hpp"

#include <mutex>
#include <optional>

namespace morrowlake {

// A window provider for tests and demonstrations: answers with the permission and sample it is
// given and can hold its answers until released, so a test can act while a pass awaits it.
class FakeWindowProvider final : public WindowProvider {
public:
    void setPermitted(bool permitted);
    void setSample(std::optional<WindowSample> sample);
    // Every later focusedWindow() waits until release().
    void hold();
    void release();

    int focusedWindowCalls() const;
    int permissionChecks() const;

    asio::awaitable<std::optional<WindowSample>> focusedWindow() override;
    asio::awaitable<bool> isPermitted() override;

private:
    mutable std::mutex mutex_;
    bool permitted_ = true;
    std::optional<WindowSample> sample_;
    AsyncEvent released_{true};
    int focusedWindowCalls_ = 0;
    int permissionChecks_ = 0;
};

}  // namespace morrowlake
