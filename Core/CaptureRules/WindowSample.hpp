#pragma once

#include <optional>
#include <string>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// One observation of the focused window, as the window provider delivers it.
struct WindowSample {
    std::string app;       // the application's display name
    std::string bundleID;  // the application's identifier
    std::string title;     // as read, not yet cut
    std::optional<std::string> document;
    std::optional<std::string> url;
    std::optional<bool> isPrivateHint;  // none when the provider cannot tell
    Instant at{};

    bool operator==(const WindowSample&) const = default;
};

}  // namespace morrowlake
