#pragma once

#include <optional>

#include "Core/Events/HiddenReason.hpp"

namespace morrowlake {

// What the ignore rules say about one window: visible, or hidden with a reason.
struct Visibility {
    std::optional<HiddenReason> hiddenReason;  // none: visible

    static Visibility visible() { return {}; }
    static Visibility hidden(HiddenReason reason) { return Visibility{reason}; }

    bool isVisible() const { return !hiddenReason.has_value(); }
    bool isHidden() const { return hiddenReason.has_value(); }

    bool operator==(const Visibility&) const = default;
};

}  // namespace morrowlake
