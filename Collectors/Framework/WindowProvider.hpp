#pragma once

#include "Collectors/Framework/CollectorStatus.hpp"
#include "Core/CaptureRules/WindowSample.hpp"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>

namespace morrowlake {

// The frontmost application's focused window.
class WindowProvider {
public:
    virtual ~WindowProvider() = default;
    virtual asio::awaitable<std::optional<WindowSample>> focusedWindow() = 0;
    // Whether windows may be read at all.
    virtual asio::awaitable<bool> isPermitted() = 0;
    // What is missing when isPermitted() answers false, as the collector's status names it. Read
    // after an isPermitted() has answered.
    virtual std::string missingPermissionText() const { return CollectorStatus::windowPermission; }
    // Where windows are read from, for the running status ("Window titles from sway"); empty
    // when there is nothing to say.
    virtual std::string sourceText() const { return {}; }
};

}  // namespace morrowlake
