#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

    // One slice's texts as indexes into a list holding each distinct text once.
    static constexpr uint32_t noText = UINT32_MAX;  // an absent unit
    struct TextIndexes {
        ActivitySlice::Source source = ActivitySlice::Source::focus;
        uint32_t app = 0, bundleID = 0, website = 0, path = 0, project = 0, unit = noText;
    };
    // Over `count` slices given by `of(p)`, positions being p; a slice `of` gives nothing for is
    // left out. Each distinct text is worked out once, not once per slice that holds it, and a
    // slice is listed under its own folder and website alone: a folder above it or a website it
    // ends with keeps the lists it takes in, read when asked for.
    ActivitySliceIndex(const std::vector<std::string>& texts, std::size_t count,
                       const std::function<std::optional<TextIndexes>(std::size_t)>& of);
    // Appends the positions an entry with a value matches to `into`, and answers how many lists
    // they came from: from one they ascend, from several they need sorting. An entry with an
    // empty value has no key: the rule answers it.
    std::size_t appendPositions(const TrackerEntry& entry, std::vector<uint32_t>& into) const;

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
    using Below = std::unordered_map<std::string, std::vector<const std::vector<std::size_t>*>, TextHash, std::equal_to<>>;

private:
    // The list of the entry's own value, none when it has none.
    const std::vector<std::size_t>* listOf(const TrackerEntry& entry) const;
    template <class Slices>
    std::vector<std::size_t> positionsIn(const TrackerEntry& entry, const Slices& slices) const;
    template <class Slices>
    std::vector<std::size_t> mergedPositions(const std::vector<TrackerEntry>& entries, const Slices& slices) const;

    // One map per kind from value to positions: the key "<kind>|<value>" split in two.
    std::array<Lists, TrackerEntry::allCases.size()> lists_;
    // Of an index over text indexes: per folder above a slice's own and website a slice's ends
    // with, the lists of the folders and websites it takes in. Point into `lists_`.
    std::array<Below, TrackerEntry::allCases.size()> below_;
};

}  // namespace morrowlake
