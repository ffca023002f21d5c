#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/TrackerEntry.hpp"

namespace morrowlake {

// Which slices of one list each entry matches, by lookup: a map from "<kind>|<value>" to the
// ascending positions of the slices answering to it (every dot-suffix of a website, every
// slash-prefix of a path). Answers exactly as TrackerEntry::matches; change one, change both.
// Holds no slices: every question passes the list it was built from.
class ActivitySliceIndex {
public:
    explicit ActivitySliceIndex(const std::vector<ActivitySlice>& slices);
    // Over slices read in place; questions then pass this list.
    explicit ActivitySliceIndex(const std::vector<const ActivitySlice*>& slices);

    // Positions of the slices any entry matches, ascending, each once.
    std::vector<std::size_t> positions(const std::vector<TrackerEntry>& entries,
                                       const std::vector<ActivitySlice>& slices) const;
    std::vector<std::size_t> positions(const TrackerEntry& entry, const std::vector<ActivitySlice>& slices) const;
    std::vector<std::size_t> positions(const std::vector<TrackerEntry>& entries,
                                       const std::vector<const ActivitySlice*>& slices) const;
    std::vector<std::size_t> positions(const TrackerEntry& entry, const std::vector<const ActivitySlice*>& slices) const;
    // The same slices as copies, in list order.
    std::vector<ActivitySlice> matching(const std::vector<TrackerEntry>& entries,
                                        const std::vector<ActivitySlice>& slices) const;

    // The key an entry is looked up by: agents lower-cased, presence "passive" or else "active".
    static std::string lookupKey(const TrackerEntry& entry);
    std::size_t keyCount() const;
    // Every key with a list: what `lookupKey` makes of the entries that match something.
    std::vector<std::string> keys() const;

    // Looked up by value text without building a key string.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };
    using Lists = std::unordered_map<std::string, std::vector<std::size_t>, TextHash, std::equal_to<>>;

private:
    template <class Slices>
    std::vector<std::size_t> positionsIn(const TrackerEntry& entry, const Slices& slices) const;
    template <class Slices>
    std::vector<std::size_t> mergedPositions(const std::vector<TrackerEntry>& entries, const Slices& slices) const;

    // One map per kind from value to positions: the key "<kind>|<value>" split in two.
    std::array<Lists, TrackerEntry::allCases.size()> lists_;
};

}  // namespace morrowlake
