#pragma once

#include "Core/CaptureRules/WindowSample.hpp"

#include <asio/awaitable.hpp>

#include <optional>

namespace morrowlake {

// The frontmost application's focused window.
class WindowProvider {
public:
    virtual ~WindowProvider() = default;
    virtual asio::awaitable<std::optional<WindowSample>> focusedWindow() = 0;
    // Whether windows may be read at all.
    virtual asio::awaitable<bool> isPermitted() = 0;
};

}  // namespace morrowlake
