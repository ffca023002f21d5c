#pragma once

#include <optional>
#include <string>

#include "Core/CaptureRules/HiddenReason.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/CaptureRules/WindowSample.hpp"

namespace morrowlake {

// What the capture settings pane shows of the window in front.
struct WindowPreview {
    std::string app;
    std::string bundleID;
    std::string storedTitle;
    std::optional<HiddenReason> hidden;
    bool isPermitted = false;
    bool hasWindow = false;

    // Without permission: empty texts, no reason, not permitted, no window.
    static WindowPreview needsAccessibility();
    // The sample judged by the rules as the window collector judges it: visible keeps the
    // title cut to 200 characters, hidden stores no title and carries the reason.
    static WindowPreview make(const std::optional<WindowSample>& sample, const IgnoreRules& rules, bool isPermitted);

    bool operator==(const WindowPreview&) const = default;
};

}  // namespace morrowlake
