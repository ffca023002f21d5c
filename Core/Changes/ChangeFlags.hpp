#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morrowlake {

// How a change row came about. Unknown bits stay in the raw value and are ignored by the
// names and words below.
struct ChangeFlags {
    int64_t rawValue = 0;

    static constexpr int64_t collapsedValue = 1;
    static constexpr int64_t floodValue = 2;
    static constexpr int64_t coalescedValue = 4;
    static constexpr int64_t bulkCopyValue = 8;

    constexpr ChangeFlags() = default;
    constexpr explicit ChangeFlags(int64_t raw) : rawValue(raw) {}

    // Folded from several files or a subtree into one directory row.
    static const ChangeFlags collapsed;
    // A burst summarised in one row.
    static const ChangeFlags flood;
    // The event stream lost events: the counts are a lower bound.
    static const ChangeFlags coalesced;
    // A burst summary made mostly of arrivals.
    static const ChangeFlags bulkCopy;

    constexpr bool contains(ChangeFlags member) const { return (rawValue & member.rawValue) == member.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr void insert(ChangeFlags other) { rawValue |= other.rawValue; }
    constexpr void remove(ChangeFlags other) { rawValue &= ~other.rawValue; }
    // Summarised as a burst, of edits or of copies.
    constexpr bool isFlood() const { return (rawValue & (floodValue | bulkCopyValue)) != 0; }

    // "bulk_copy", "coalesced", "collapsed", "flood": always in this order.
    std::vector<std::string> wireNames() const;
    // At most two words for user-facing text.
    std::vector<std::string> displayWords() const;

    constexpr ChangeFlags operator|(ChangeFlags other) const { return ChangeFlags(rawValue | other.rawValue); }
    constexpr ChangeFlags operator&(ChangeFlags other) const { return ChangeFlags(rawValue & other.rawValue); }
    constexpr ChangeFlags& operator|=(ChangeFlags other) {
        rawValue |= other.rawValue;
        return *this;
    }
    friend constexpr bool operator==(ChangeFlags, ChangeFlags) = default;
};

inline constexpr ChangeFlags ChangeFlags::collapsed{ChangeFlags::collapsedValue};
inline constexpr ChangeFlags ChangeFlags::flood{ChangeFlags::floodValue};
inline constexpr ChangeFlags ChangeFlags::coalesced{ChangeFlags::coalescedValue};
inline constexpr ChangeFlags ChangeFlags::bulkCopy{ChangeFlags::bulkCopyValue};

// JSON: the bare raw integer. Anything that is not an integer decodes to the empty set.
void to_json(nlohmann::json& json, const ChangeFlags& flags);
void from_json(const nlohmann::json& json, ChangeFlags& flags);

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::ChangeFlags> {
    size_t operator()(const morrowlake::ChangeFlags& flags) const noexcept { return std::hash<int64_t>{}(flags.rawValue); }
};
