// The presence half of ChangeBucketAggregator: here counts noted until the next drain, so a
// presence that ended earlier than it was reported can move them to away.
#include "Collectors/Files/ChangeBucketAggregator.hpp"

#include <algorithm>

namespace morrowlake {

void ChangeBucketAggregator::noteHere(const Target& target, Instant at, int64_t count) {
    int64_t ts = unixSeconds(at);
    if (!hereLedger_.empty()) {
        HereIncrement& last = hereLedger_.back();
        if (last.ts == ts && last.target == target) {
            last.count = std::min(last.count + count, countCap);
            return;
        }
    }
    if (hereLedger_.size() >= hereLedgerLimit) return;
    hereLedger_.push_back(HereIncrement{ts, target, count});
}

int64_t ChangeBucketAggregator::relabel(Instant since) {
    if (hereLedger_.empty()) return 0;
    int64_t second = unixSeconds(since);
    int64_t moved = 0;
    std::vector<HereIncrement> kept;
    kept.reserve(hereLedger_.size());
    for (HereIncrement& increment : hereLedger_) {
        if (increment.ts < second) {
            kept.push_back(std::move(increment));
        } else {
            moved += move(increment);
        }
    }
    hereLedger_ = std::move(kept);
    return moved;
}

int64_t ChangeBucketAggregator::move(const HereIncrement& increment) {
    if (const BucketKey* bucketKey = std::get_if<BucketKey>(&increment.target.key)) {
        return moveInSummary(*bucketKey, increment.count);
    }
    const Key& key = std::get<Key>(increment.target.key);
    // The file's row may since have been folded into a directory above it.
    std::string path = key.path;
    while (true) {
        auto pending = rows_.find(Key{key.root, path, key.bucket});
        if (pending != rows_.end()) {
            ChangeRow& row = pending->second;
            int64_t amount = std::min(row.here, increment.count);
            if (amount < 1) return 0;
            row.here -= amount;
            row.away = std::min(row.away + amount, countCap);
            return amount;
        }
        if (path.empty()) break;
        path = parent(path);
    }
    return moveInSummary(BucketKey{key.root, key.bucket}, increment.count);
}

int64_t ChangeBucketAggregator::moveInSummary(const BucketKey& key, int64_t count) {
    auto summary = summaries_.find(key);
    if (summary == summaries_.end()) return 0;
    int64_t amount = std::min(summary->second.here, count);
    if (amount < 1) return 0;
    summary->second.here -= amount;
    summary->second.away = std::min(summary->second.away + amount, countCap);
    return amount;
}

}  // namespace morrowlake
