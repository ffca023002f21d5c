#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "Collectors/Files/FloodGuard.hpp"
#include "Collectors/Framework/FileChangeFlags.hpp"
#include "Core/Changes/ChangeCollapse.hpp"
#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// Turns single file changes into 15-minute change rows per root and relative path, with
// here, away and agent counts. Per root and bucket: a directory with too many files folds
// into one directory row; past the distinct-path budget every file folds into its
// directory; too many folded directories, a flood or lost events turn the bucket into one
// summary row anchored at the deepest directory covering it. A plain value: its owner
// serialises every call.
class ChangeBucketAggregator {
public:
    static constexpr int64_t countCap = 4294967295;
    static constexpr size_t hereLedgerLimit = 4096;

    struct Key {
        std::string root;
        std::string path;
        int64_t bucket = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct DirectoryKey {
        std::string root;
        std::string directory;
        int64_t bucket = 0;
        friend bool operator==(const DirectoryKey&, const DirectoryKey&) = default;
    };
    struct BucketKey {
        std::string root;
        int64_t bucket = 0;
        friend bool operator==(const BucketKey&, const BucketKey&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept;
    };
    struct DirectoryKeyHash {
        size_t operator()(const DirectoryKey& key) const noexcept;
    };
    struct BucketKeyHash {
        size_t operator()(const BucketKey& key) const noexcept;
    };

    // One bucket of a root in summary mode.
    struct Summary {
        std::optional<std::string> ancestor;  // empty text: the root
        int64_t seen = 0;
        int64_t events = 0;
        int64_t arrivals = 0;
        int64_t edits = 0;
        int64_t here = 0;
        int64_t away = 0;
        int64_t agent = 0;
        ChangeFlags flags;

        // Widens the anchor so that it covers the path.
        void fold(std::string_view path, bool isDirectory);
        friend bool operator==(const Summary&, const Summary&) = default;
    };

    // What received a here count: a pending row, or the summary of a bucket.
    struct Target {
        std::variant<Key, BucketKey> key;
        static Target row(Key key) { return Target{std::move(key)}; }
        static Target summary(BucketKey key) { return Target{std::move(key)}; }
        friend bool operator==(const Target&, const Target&) = default;
    };
    struct TargetHash {
        size_t operator()(const Target& target) const noexcept;
    };
    struct HereIncrement {
        int64_t ts = 0;
        Target target;
        int64_t count = 0;
        friend bool operator==(const HereIncrement&, const HereIncrement&) = default;
    };

    struct Drained {
        std::vector<ChangeRow> rows;
        std::vector<ChangeCollapse> collapses;
    };

    ChangeBucketAggregator(std::vector<std::string> roots, double bucketSeconds, int64_t maxFilesPerBucket,
                           int64_t maxDistinctPathsPerBucket, int64_t maxCollapsedDirectoriesPerBucket);

    void setRoots(const std::vector<std::string>& roots);
    const std::vector<std::string>& roots() const { return roots_; }

    // "~" expanded, trailing slashes removed (a lone "/" stays).
    static std::string normalize(std::string_view path);
    // The text before the last "/", or "".
    static std::string parent(std::string_view path);
    // (root, relative path) under the first listed root that covers the path.
    std::optional<std::pair<std::string, std::string>> map(std::string_view path) const;
    int64_t bucketStart(Instant at) const;
    bool isFlooding(std::string_view root) const;

    // Counts one change; the pending row as it now stands, or the summary's row.
    ChangeRow add(const std::string& root, const std::string& relative, Instant at, bool isDirectory, bool here,
                  bool agent, int64_t count, FileChangeFlags flags);
    // Everything pending, with the collapse orders for rows stored earlier.
    Drained drain();
    // Forgets per-bucket state of buckets before the bucket of `before`; ticks every guard.
    void expire(Instant before, Instant now);

    size_t pendingRowCount() const;
    bool hasUndrainedCounts() const;
    size_t retainedPathCount() const;

    static ChangeRow row(const Summary& summary, const BucketKey& bucketKey);

    // Presence: here counts noted until the next drain can be moved to away when presence
    // turns out to have ended earlier.
    void noteHere(const Target& target, Instant at, int64_t count);
    // Moves here counts noted at or after `since` to away; the total moved.
    int64_t relabel(Instant since);

    // Read access for inspection.
    const std::unordered_map<Key, ChangeRow, KeyHash>& pendingRows() const { return rows_; }
    const std::unordered_map<BucketKey, Summary, BucketKeyHash>& summaries() const { return summaries_; }
    const std::vector<HereIncrement>& hereLedger() const { return hereLedger_; }

    double bucketSeconds() const { return bucketSeconds_; }
    int64_t maxFilesPerBucket() const { return maxFilesPerBucket_; }
    int64_t maxDistinctPathsPerBucket() const { return maxDistinctPathsPerBucket_; }
    int64_t maxCollapsedDirectoriesPerBucket() const { return maxCollapsedDirectoriesPerBucket_; }

private:
    using PathSet = std::unordered_set<std::string>;

    void collapse(const DirectoryKey& directory, const PathSet& files);
    Summary& beginSummary(const BucketKey& key, ChangeFlags flags);
    void countInSummary(Summary& summary, const BucketKey& key, const std::string& relative, Instant at, bool here,
                        bool agent, int64_t count, FileChangeFlags flags);
    int64_t move(const HereIncrement& increment);
    int64_t moveInSummary(const BucketKey& key, int64_t count);

    std::vector<std::string> roots_;
    double bucketSeconds_;
    int64_t maxFilesPerBucket_;
    int64_t maxDistinctPathsPerBucket_;
    int64_t maxCollapsedDirectoriesPerBucket_;
    std::unordered_map<Key, ChangeRow, KeyHash> rows_;
    std::unordered_map<DirectoryKey, PathSet, DirectoryKeyHash> filesPerDirectory_;
    std::unordered_set<DirectoryKey, DirectoryKeyHash> collapsed_;
    std::unordered_set<DirectoryKey, DirectoryKeyHash> newlyCollapsed_;
    std::unordered_map<BucketKey, int64_t, BucketKeyHash> distinctPaths_;
    std::unordered_map<BucketKey, int64_t, BucketKeyHash> collapsedPerBucket_;
    std::unordered_map<BucketKey, Summary, BucketKeyHash> summaries_;
    std::unordered_map<BucketKey, std::string, BucketKeyHash> summaryAncestors_;
    std::unordered_map<std::string, FloodGuard> floods_;
    std::vector<HereIncrement> hereLedger_;
};

}  // namespace morrowlake
