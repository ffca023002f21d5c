#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// The sets of kinds the readers select by; each stands for one of the SQL texts below.
enum class EventKindFilter { activity, supported, archivedContext };

// The kind of a row of table `events`; stored as its raw value.
struct EventKind {
    enum Value : uint8_t { session, window, file, prompt, wifi, device, power, vpn };

    constexpr EventKind(Value value) : value(value) {}

    // Exact, case-sensitive match of a raw value.
    static std::optional<EventKind> fromRawValue(std::string_view raw);

    std::string_view rawValue() const;
    // Context kinds describe the surroundings and never count as activity.
    bool isContext() const { return value >= wifi; }

    static const std::array<EventKind, 8>& allCases();
    static const std::array<EventKind, 4>& activity();

    // Boolean expressions over the column `kind`, for WHERE or AND.
    static const std::string& supportedSQL();
    static const std::string& activitySQL();
    static const std::string& archivedContextSQL();
    // The text of supportedSQL(), activitySQL() or archivedContextSQL().
    static const std::string& sql(EventKindFilter filter);
    static std::vector<EventKind> kinds(EventKindFilter filter);

    friend constexpr bool operator==(EventKind, EventKind) = default;

    Value value;
};

}  // namespace morrowlake
