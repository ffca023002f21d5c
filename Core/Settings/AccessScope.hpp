#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// The four data scopes an outside tool can be granted, in their fixed order.
enum class AccessScope { places, digests, stats, rawEvents };

struct AccessScopes {
    static constexpr std::array<AccessScope, 4> allCases{AccessScope::places, AccessScope::digests,
                                                         AccessScope::stats, AccessScope::rawEvents};

    // The wire name, also the scope's id: "place_names", "digests", "stats", "raw_events".
    static std::string_view id(AccessScope scope);
    static std::string_view rawValue(AccessScope scope) { return id(scope); }
    static std::optional<AccessScope> fromRawValue(std::string_view raw);

    static std::string_view title(AccessScope scope);
    static std::string_view explanation(AccessScope scope);
};

}  // namespace morrowlake
