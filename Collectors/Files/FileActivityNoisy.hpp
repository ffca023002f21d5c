#pragma once

#include "Collectors/Files/NoisyDirectory.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/WatchedDirectory.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morrowlake {

// The file collector's noisy-directory markers and the tallies of the changes they silenced.
// A plain value owned by the collector, which serialises every call.
class FileActivityNoisy {
public:
    static constexpr std::size_t maxNoisyMarkers = 512;
    static constexpr std::size_t maxNoisyDepth = 64;

    struct Tally {
        int64_t here = 0;
        int64_t away = 0;
        int64_t agent = 0;
        bool operator==(const Tally&) const = default;
    };
    struct NoisySlot {
        WatchedDirectory directory;
        int64_t bucket = 0;
        bool operator==(const NoisySlot&) const = default;
    };
    struct NoisySlotHash {
        std::size_t operator()(const NoisySlot& slot) const noexcept;
    };

    // The directory whose rate is guarded for a relative path: the path itself for a
    // directory, else its folder part; "." for the root.
    static std::string guardKey(std::string_view relative, bool isDirectory);
    // The start of the local hour holding `instant`, in whole seconds.
    static int64_t startOfHour(Instant instant, const Calendar& calendar);

    // The topmost live marker on a prefix of the directory (at most 64 levels), looked up
    // under the root and then under the empty root.
    std::optional<NoisyDirectory> activeNoisyEntry(const WatchedDirectory& covering, Instant at) const;
    // Holds the marker under its own directory; a new directory is refused at 512 markers.
    bool remember(const NoisyDirectory& marker);
    // Cuts the markers down to 512, dropping the earliest `until` first.
    void trimNoisy();
    // Drops markers whose hour has passed.
    void expireNoisy(Instant now);
    // Sorted by dir, then root.
    std::vector<NoisyDirectory> noisyDirectories() const;

    // One silenced change: here or away, and agent besides.
    void tally(const WatchedDirectory& directory, int64_t bucket, bool here, bool agent);
    // The tallies as directory rows (for directories still marked, with here + away >= 1);
    // the tallies are emptied.
    std::vector<ChangeRow> takeTallyRows();
    // The "file.noisy" text when the markers changed since the last one; clears the change.
    std::optional<std::string> takeCheckpoint();
    // Adds the saved markers that are still live at `now` (held ones win), then trims. The
    // number held afterwards.
    std::size_t restore(const std::vector<NoisyDirectory>& saved, Instant now);
    // Keeps only the markers that still have tallies waiting for the next flush.
    void keepMarkersWithTallies();

    const std::unordered_map<WatchedDirectory, NoisyDirectory>& noisy() const { return noisy_; }
    const std::unordered_map<NoisySlot, Tally, NoisySlotHash>& noisyPending() const { return noisyPending_; }
    bool noisyDirty() const { return noisyDirty_; }
    std::size_t count() const { return noisy_.size(); }

    // The checkpoint text of a list of markers, as sorted: a compact JSON array.
    static std::string checkpointText(const std::vector<NoisyDirectory>& markers);

private:
    std::unordered_map<WatchedDirectory, NoisyDirectory> noisy_;
    std::unordered_map<NoisySlot, Tally, NoisySlotHash> noisyPending_;
    bool noisyDirty_ = false;
};

}  // namespace morrowlake
