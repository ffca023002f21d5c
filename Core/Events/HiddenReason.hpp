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

}  // namespace morrowlake
