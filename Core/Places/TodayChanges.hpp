#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Changes/ChangeRow.hpp"
#include "Core/Concurrency/BootClock.hpp"
#include "Core/Places/MountTable.hpp"
#include "Core/Places/PlacePathMapper.hpp"
#include "Core/Places/PlaceTree.hpp"
#include "Core/Places/PlaceTreeBuilder.hpp"
#include "Core/Places/ProjectBoundaries.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

// The changes tree of a day still being written, kept in memory between rebuilds by the
// process that derives it. Change rows are quarter-hour buckets: a rebuild folds in only the
// buckets after the last one folded, the newest (still growing) bucket on a copy, and builds
// in full when a folded bucket changed or went, a root appeared or came or went out of the
// availability, the rows are not in bucket order, or the boundary answers it remembers have
// reached the memo's lifetime. Every answer
// equals PlaceTreeBuilder::changes over the same rows.
class TodayChanges {
public:
    using Now = std::function<BootClock::time_point()>;

    struct Services {
        std::function<PlacePathMapper()> mapper = [] { return PlacePathMapper::standard(); };
        std::function<ProjectBoundaries()> boundaries = [] { return ProjectBoundaries::live(); };
        std::shared_ptr<const MountTable> mounts;
    };

    TodayChanges(int64_t dayStart, int64_t dayEnd, RootAvailability availability, Services services, Now now = &BootClock::now);

    // The day's change rows as the store lists them (by bucket). Valid until the next call.
    const PlaceTree& tree(const std::vector<ChangeRow>& rows);
    // Whether the last tree was built on the kept one.
    bool lastWasIncremental() const { return incremental_; }

private:
    using Digests = std::map<int64_t, uint64_t>;
    static Digests digests(const std::vector<ChangeRow>& rows, int64_t upTo);
    std::set<std::string> unavailable() const;
    const PlaceTree& full(const std::vector<ChangeRow>& rows);

    int64_t dayStart_, dayEnd_;
    RootAvailability availability_;
    Services services_;
    Now now_;
    std::unique_ptr<PlaceTreeBuilder::ChangesFeed> feed_;
    std::set<std::string> roots_;
    std::set<std::string> unavailable_;  // of `roots_`, when the feed was made
    Digests folded_;  // bucket to digest, every bucket in the feed
    BootClock::time_point builtAt_{};
    PlaceTree unordered_{PlaceTreeKind::changes};
    bool incremental_ = false;
};

// The kept tree of the day being written, for a deriving process that rebuilds it again and
// again; safe across threads. Keep one per root availability: the first one given for a day
// holds until the day changes.
class TodayChangesKeeper {
public:
    // A copy of the kept tree of [dayStart, dayEnd) over the rows.
    PlaceTree tree(int64_t dayStart, int64_t dayEnd, const RootAvailability& availability, TodayChanges::Services services,
                   const std::vector<ChangeRow>& rows);
    bool lastWasIncremental() const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<TodayChanges> kept_;
    int64_t dayStart_ = 0, dayEnd_ = 0;
};

}  // namespace morrowlake
