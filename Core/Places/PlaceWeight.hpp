#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// The weight of one place: changes in a changes tree, seconds in the others. `agent` overlaps
// `here` and `away`; `agentAway` is the part of `away` an agent explains and is kept within
// [0, max(away, 0)] by every constructor and operation, which the roll-up relies on.
struct PlaceWeight {
    double here = 0;
    double away = 0;
    double agent = 0;
    double agentAway = 0;

    constexpr PlaceWeight() = default;
    // agentAway is what the agent count must have spent while the user was away.
    PlaceWeight(double here, double away, double agent);
    PlaceWeight(double here, double away, double agent, double agentAway);

    static const PlaceWeight zero;

    // min(max(agent - here, 0), max(away, 0)): agent work beyond what fits in present time.
    static double certainAgentAway(double here, double away, double agent);

    double total() const { return here + away; }
    // Present work plus away work an agent explains.
    double nameable() const { return here + agentAway; }
    // Away work no agent explains.
    double background() const;
    PlaceWeight named() const;
    PlaceWeight unnamed() const;
    // agentAway is not looked at.
    bool isZero() const { return here == 0 && away == 0 && agent == 0; }

    PlaceWeight operator+(const PlaceWeight& other) const;
    PlaceWeight& operator+=(const PlaceWeight& other);
    // Each of here, away and agent stops at 0.
    PlaceWeight operator-(const PlaceWeight& other) const;
    PlaceWeight& operator-=(const PlaceWeight& other);

    friend bool operator==(const PlaceWeight&, const PlaceWeight&) = default;
};

inline constexpr PlaceWeight PlaceWeight::zero{};

// The four trees of a day; stored and encoded as the raw value.
struct PlaceTreeKind {
    enum Value : uint8_t { changes, attention, websites, agents };

    // The first case, so the kind can be a decoded member.
    constexpr PlaceTreeKind() : value(changes) {}
    constexpr PlaceTreeKind(Value value) : value(value) {}

    // Exact, case-sensitive match of a raw value.
    static std::optional<PlaceTreeKind> fromRawValue(std::string_view raw);
    static const std::array<PlaceTreeKind, 4>& allCases();

    std::string_view rawValue() const;
    // "Changes", "Apps", "Websites", "Agents".
    std::string_view displayName() const;
    // "changes" or "seconds".
    std::string_view unit() const;

    friend constexpr bool operator==(PlaceTreeKind, PlaceTreeKind) = default;

    Value value;
};

// A stored kind that is none of the four raw values.
class PlaceTreeKindDecodingError : public MorrowlakeError {
public:
    PlaceTreeKindDecodingError() : MorrowlakeError("The data couldn't be read because it isn't in the correct format.") {}
};

void to_json(nlohmann::json& json, const PlaceTreeKind& kind);
// Throws PlaceTreeKindDecodingError for any other text, and for a value that is no text.
void from_json(const nlohmann::json& json, PlaceTreeKind& kind);

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::PlaceWeight> {
    std::size_t operator()(const morrowlake::PlaceWeight& weight) const noexcept;
};

template <>
struct std::hash<morrowlake::PlaceTreeKind> {
    std::size_t operator()(morrowlake::PlaceTreeKind kind) const noexcept { return kind.value; }
};
