#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Trackers/TrackerEntry.hpp"

namespace morrowlake {

// Which slices of one list each entry matches, by lookup: a map from "<kind>|<value>" to the
// ascending positions of the slices answering to it (every dot-suffix of a website, every
// slash-prefix of a path). Answers exactly as TrackerEntry::matches; change one, change both.
// Holds no slices: every question passes the list it was built from.
class ActivitySliceIndex {
public:
    explicit ActivitySliceIndex(const std::vector<ActivitySlice>& slices);

    // Positions of the slices any entry matches, ascending, each once.
    std::vector<std::size_t> positions(const std::vector<TrackerEntry>& entries,
                                       const std::vector<ActivitySlice>& slices) const;
    std::vector<std::size_t> positions(const TrackerEntry& entry, const std::vector<ActivitySlice>& slices) const;
    // The same slices as copies, in list order.
    std::vector<ActivitySlice> matching(const std::vector<TrackerEntry>& entries,
                                        const std::vector<ActivitySlice>& slices) const;

    // The key an entry is looked up by: agents lower-cased, presence "passive" or else "active".
    static std::string lookupKey(const TrackerEntry& entry);
    std::size_t keyCount() const { return lists_.size(); }

private:
    std::unordered_map<std::string, std::vector<std::size_t>> lists_;
};

}  // namespace morrowlake
