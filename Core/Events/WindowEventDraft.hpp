#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Events/HiddenReason.hpp"
#include "Core/Events/WindowPayload.hpp"

namespace morrowlake {

// The window row a new stretch would start; `ignored` exactly when `hidden` is set.
struct WindowEventDraft {
    std::string key;
    std::string bundleID;
    WindowPayload payload;
    int64_t ts = 0;
    bool ignored = false;
    std::optional<HiddenReason> hidden;

    friend bool operator==(const WindowEventDraft&, const WindowEventDraft&) = default;
};

}  // namespace morrowlake
