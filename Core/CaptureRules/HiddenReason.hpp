#pragma once

#include <optional>
#include <string_view>

namespace morrowlake {

// Why a window's title was blanked; stored as its raw value in "hidden".
enum class HiddenReason { privateBrowsing, app, site, keyword, folder };

// "private", "app", "site", "keyword", "folder".
std::string_view rawValue(HiddenReason reason);
// The reason of a stored raw value; none for any other text.
std::optional<HiddenReason> hiddenReasonFromRawValue(std::string_view raw);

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
