#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

struct BrowserFamily {
    std::string displayName;
    std::vector<std::string> bundleIDs;
    // Private windows of this family are recognised from a badge the window provider finds.
    bool usesProviderHint = false;

    bool operator==(const BrowserFamily&) const = default;
};

struct BrowserFamilies {
    // Every family, in a fixed order.
    static const std::vector<BrowserFamily>& all();
    // The family of an application identifier (exact comparison), none for any other.
    static std::optional<BrowserFamily> family(std::string_view bundleID);
    // The eleven private-window badge words, already folded with TextFold.
    static const std::vector<std::string>& badgeMarkers();
};

}  // namespace morrowlake
