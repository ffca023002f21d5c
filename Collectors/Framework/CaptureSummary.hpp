#pragma once

#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"

#include <cstdint>
#include <map>
#include <string_view>

namespace morrowlake {

// The capture headline: the switch, the global pause and every collector's status in one.
struct CaptureSummary {
    enum Value : uint8_t { starting, off, paused, stopped, needsAttention, limited, collecting };

    constexpr CaptureSummary(Value value) : value(value) {}
    // Never `starting`; an empty map gives `stopped`.
    CaptureSummary(bool enabled, bool paused, const std::map<CollectorKind, CollectorStatus>& statuses);

    std::string_view title() const;
    std::string_view detail() const;
    std::string_view symbol() const;
    bool isCollecting() const { return value == limited || value == collecting; }

    friend constexpr bool operator==(CaptureSummary, CaptureSummary) = default;

    Value value;
};

}  // namespace morrowlake
