#include "Core/Places/TodayChanges.hpp"

#include <algorithm>
#include <functional>

#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

TodayChanges::TodayChanges(int64_t dayStart, int64_t dayEnd, RootAvailability availability, Services services, Now now)
    : dayStart_(dayStart), dayEnd_(dayEnd), availability_(std::move(availability)), services_(std::move(services)),
      now_(std::move(now)) {}

TodayChanges::Digests TodayChanges::digests(const std::vector<ChangeRow>& rows, int64_t upTo) {
    Digests result;
    const std::hash<std::string> text;
    // Rows come by bucket, and a bucket's rows mostly share their root.
    const std::string* lastRoot = nullptr;
    uint64_t rootHash = 0;
    uint64_t* digest = nullptr;
    int64_t bucket = 0;
    for (const ChangeRow& row : rows) {
        if (row.bucketTs > upTo) break;
        if (!digest || row.bucketTs != bucket) {
            bucket = row.bucketTs;
            digest = &result[bucket];
        }
        if (!lastRoot || *lastRoot != row.root) {
            lastRoot = &row.root;
            rootHash = text(row.root);
        }
        uint64_t value = hashCombine(rootHash, text(row.path));
        for (int64_t number : {static_cast<int64_t>(row.isDir), row.here, row.away, row.agent, row.flags.rawValue})
            value = hashCombine(value, static_cast<uint64_t>(number));
        // In order: the same rows in another order are added in another order.
        *digest = hashCombine(*digest, value);
    }
    return result;
}

const PlaceTree& TodayChanges::tree(const std::vector<ChangeRow>& rows) {
    incremental_ = false;
    const bool ordered =
        std::is_sorted(rows.begin(), rows.end(), [](const ChangeRow& a, const ChangeRow& b) { return a.bucketTs < b.bucketTs; });
    if (!ordered || rows.empty()) {
        feed_.reset();
        folded_.clear();
        unordered_ = PlaceTreeBuilder::changes(rows, {}, dayStart_, dayEnd_, availability_, services_.mapper(),
                                               services_.boundaries(), services_.mounts);
        return unordered_;
    }
    const int64_t newest = rows.back().bucketTs;
    bool kept = feed_ && now_() - builtAt_ < BoundaryMemo::lifetime;
    if (kept) {
        const int64_t lastFolded = folded_.empty() ? dayStart_ - PlaceTreeBuilder::slotSeconds : folded_.rbegin()->first;
        kept = lastFolded < newest && digests(rows, lastFolded) == folded_;
        for (const ChangeRow& row : rows)
            if (kept && !roots_.contains(row.root)) kept = false;
        if (kept) kept = unavailable() == unavailable_;
    }
    if (!kept) return full(rows);

    // The buckets after the last folded and before the newest join the kept feed.
    const int64_t lastFolded = folded_.empty() ? dayStart_ - PlaceTreeBuilder::slotSeconds : folded_.rbegin()->first;
    auto from = std::upper_bound(rows.begin(), rows.end(), lastFolded,
                                 [](int64_t value, const ChangeRow& row) { return value < row.bucketTs; });
    auto growing = std::lower_bound(from, rows.end(), newest,
                                    [](const ChangeRow& row, int64_t value) { return row.bucketTs < value; });
    const std::vector<ChangeRow> settled(from, growing);
    feed_->add(settled);
    for (const auto& [bucket, digest] : digests(settled, newest)) folded_[bucket] = digest;
    incremental_ = true;
    return feed_->peek(std::vector<ChangeRow>(growing, rows.end()));
}

std::set<std::string> TodayChanges::unavailable() const {
    std::set<std::string> unavailable;
    for (const std::string& root : roots_)
        if (!availability_.includes(root)) unavailable.insert(root);
    return unavailable;
}

const PlaceTree& TodayChanges::full(const std::vector<ChangeRow>& rows) {
    roots_.clear();
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const ChangeRow& row : rows) {
        texts.push_back(row.root);
        roots_.insert(row.root);
    }
    unavailable_ = unavailable();
    feed_ = std::make_unique<PlaceTreeBuilder::ChangesFeed>(texts, dayStart_, dayEnd_, availability_, services_.mapper(),
                                                            services_.boundaries(), services_.mounts);
    builtAt_ = now_();
    const int64_t newest = rows.back().bucketTs;
    auto growing = std::lower_bound(rows.begin(), rows.end(), newest,
                                    [](const ChangeRow& row, int64_t value) { return row.bucketTs < value; });
    const std::vector<ChangeRow> settled(rows.begin(), growing);
    feed_->add(settled);
    folded_ = digests(settled, newest);
    return feed_->peek(std::vector<ChangeRow>(growing, rows.end()));
}

PlaceTree TodayChangesKeeper::tree(int64_t dayStart, int64_t dayEnd, const RootAvailability& availability,
                                   TodayChanges::Services services, const std::vector<ChangeRow>& rows) {
    std::lock_guard lock(mutex_);
    if (!kept_ || dayStart != dayStart_ || dayEnd != dayEnd_) {
        kept_ = std::make_unique<TodayChanges>(dayStart, dayEnd, availability, std::move(services));
        dayStart_ = dayStart;
        dayEnd_ = dayEnd;
    }
    return kept_->tree(rows);
}

bool TodayChangesKeeper::lastWasIncremental() const {
    std::lock_guard lock(mutex_);
    return kept_ && kept_->lastWasIncremental();
}

}  // namespace morrowlake
