#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace morrowlake {

// The ten collectors; raw values are stored (status keys) and never change.
struct CollectorKind {
    enum Value : uint8_t { session, window, file, agents, claudeInbox, codexSessions, wifi, devices, power, vpn };

    constexpr CollectorKind(Value value) : value(value) {}

    // Exact, case-sensitive match of a raw value.
    static std::optional<CollectorKind> fromRawValue(std::string_view raw);
    // In declaration order.
    static const std::array<CollectorKind, 10>& allCases();

    std::string_view rawValue() const;
    std::string_view displayName() const;

    friend constexpr bool operator==(CollectorKind, CollectorKind) = default;
    // Declaration order, for ordered maps; the supervisor sorts by raw value itself.
    friend constexpr bool operator<(CollectorKind a, CollectorKind b) { return a.value < b.value; }

    Value value;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::CollectorKind> {
    std::size_t operator()(morrowlake::CollectorKind kind) const noexcept { return kind.value; }
};
