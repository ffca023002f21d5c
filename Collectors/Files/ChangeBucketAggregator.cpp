#include "Collectors/Files/ChangeBucketAggregator.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Collectors/Files/CommonAncestor.hpp"
#include "Core/Foundation/HashCombine.hpp"
#include "Core/Foundation/PathText.hpp"

namespace morrowlake {

namespace {

constexpr int64_t floodThreshold = 1000;
constexpr int64_t floodCalmThreshold = 200;
constexpr int64_t floodCalmSeconds = 120;
constexpr int64_t floodWindowSeconds = 60;

int64_t saturatingAdd(int64_t value, int64_t amount) {
    return std::min(value + amount, ChangeBucketAggregator::countCap);
}

bool isUnder(std::string_view path, std::string_view anchor) {
    return path.size() > anchor.size() && path.starts_with(anchor) && path[anchor.size()] == '/';
}

std::vector<std::string> normalized(const std::vector<std::string>& roots) {
    std::vector<std::string> result;
    result.reserve(roots.size());
    for (const std::string& root : roots) result.push_back(ChangeBucketAggregator::normalize(root));
    return result;
}

}  // namespace

size_t ChangeBucketAggregator::KeyHash::operator()(const Key& key) const noexcept {
    std::hash<std::string> text;
    return hashCombine(hashCombine(text(key.root), text(key.path)), std::hash<int64_t>{}(key.bucket));
}

size_t ChangeBucketAggregator::DirectoryKeyHash::operator()(const DirectoryKey& key) const noexcept {
    std::hash<std::string> text;
    return hashCombine(hashCombine(text(key.root), text(key.directory)), std::hash<int64_t>{}(key.bucket));
}

size_t ChangeBucketAggregator::BucketKeyHash::operator()(const BucketKey& key) const noexcept {
    return hashCombine(std::hash<std::string>{}(key.root), std::hash<int64_t>{}(key.bucket));
}

size_t ChangeBucketAggregator::TargetHash::operator()(const Target& target) const noexcept {
    size_t seed = target.key.index();
    if (const Key* key = std::get_if<Key>(&target.key)) return hashCombine(seed, KeyHash{}(*key));
    return hashCombine(seed, BucketKeyHash{}(std::get<BucketKey>(target.key)));
}

void ChangeBucketAggregator::Summary::fold(std::string_view path, bool isDirectory) {
    ++seen;
    std::string directory = isDirectory ? std::string(path) : parent(path);
    if (!ancestor) {
        ancestor = std::move(directory);
        return;
    }
    if (ancestor->empty() || isUnder(path, *ancestor) || directory == *ancestor) return;
    ancestor = CommonAncestor::of({*ancestor, directory});
}

ChangeBucketAggregator::ChangeBucketAggregator(std::vector<std::string> roots, double bucketSeconds,
                                               int64_t maxFilesPerBucket, int64_t maxDistinctPathsPerBucket,
                                               int64_t maxCollapsedDirectoriesPerBucket)
    : roots_(normalized(roots)),
      bucketSeconds_(bucketSeconds),
      maxFilesPerBucket_(std::max<int64_t>(maxFilesPerBucket, 1)),
      maxDistinctPathsPerBucket_(std::max<int64_t>(maxDistinctPathsPerBucket, 1)),
      maxCollapsedDirectoriesPerBucket_(std::max<int64_t>(maxCollapsedDirectoriesPerBucket, 1)) {}

void ChangeBucketAggregator::setRoots(const std::vector<std::string>& roots) { roots_ = normalized(roots); }

std::string ChangeBucketAggregator::normalize(std::string_view path) {
    std::string text = path.starts_with('~') ? PathText::expandingTilde(path) : std::string(path);
    return PathText::trimmingTrailingSlashes(text);
}

std::string ChangeBucketAggregator::parent(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash));
}

std::optional<std::pair<std::string, std::string>> ChangeBucketAggregator::map(std::string_view path) const {
    std::string target = normalize(path);
    for (const std::string& root : roots_) {
        if (target == root) return std::make_pair(root, std::string());
        if (isUnder(target, root)) return std::make_pair(root, target.substr(root.size() + 1));
    }
    return std::nullopt;
}

int64_t ChangeBucketAggregator::bucketStart(Instant at) const {
    return static_cast<int64_t>(std::floor(unixSecondsExact(at) / bucketSeconds_) * bucketSeconds_);
}

bool ChangeBucketAggregator::isFlooding(std::string_view root) const {
    auto guard = floods_.find(normalize(root));
    return guard != floods_.end() && guard->second.isFlooding;
}

ChangeRow ChangeBucketAggregator::add(const std::string& root, const std::string& relative, Instant at,
                                      bool isDirectory, bool here, bool agent, int64_t count, FileChangeFlags flags) {
    int64_t bucket = bucketStart(at);
    BucketKey bucketKey{root, bucket};

    auto guard = floods_.find(root);
    if (guard == floods_.end()) {
        guard = floods_.emplace(root, FloodGuard(floodThreshold, floodCalmThreshold, floodCalmSeconds,
                                                 floodWindowSeconds)).first;
    }
    bool flooding = guard->second.registerEvent(unixSeconds(at));

    auto summary = summaries_.find(bucketKey);
    if (summary == summaries_.end()) {
        if (flooding) {
            beginSummary(bucketKey, ChangeFlags::flood);
        } else if (flags.isCoalesced()) {
            beginSummary(bucketKey, ChangeFlags::flood | ChangeFlags::coalesced);
        }
        summary = summaries_.find(bucketKey);
    }
    if (summary != summaries_.end()) {
        countInSummary(summary->second, bucketKey, relative, at, here, agent, count, flags);
        return row(summary->second, bucketKey);
    }

    std::string targetPath;
    bool targetIsDirectory = true;
    if (isDirectory) {
        targetPath = relative;
    } else {
        DirectoryKey directoryKey{root, parent(relative), bucket};
        if (collapsed_.contains(directoryKey)) {
            targetPath = directoryKey.directory;
        } else if (int64_t& distinct = distinctPaths_[bucketKey]; distinct < maxDistinctPathsPerBucket_) {
            auto files = filesPerDirectory_.find(directoryKey);
            if (files == filesPerDirectory_.end()) files = filesPerDirectory_.emplace(directoryKey, PathSet()).first;
            if (files->second.insert(relative).second) ++distinct;
            if (static_cast<int64_t>(files->second.size()) > maxFilesPerBucket_) {
                PathSet taken = std::move(files->second);
                filesPerDirectory_.erase(files);
                collapse(directoryKey, taken);
                targetPath = directoryKey.directory;
            } else {
                targetPath = relative;
                targetIsDirectory = false;
            }
        } else {
            PathSet taken;
            if (auto files = filesPerDirectory_.find(directoryKey); files != filesPerDirectory_.end()) {
                taken = std::move(files->second);
                filesPerDirectory_.erase(files);
            }
            collapse(directoryKey, taken);
            targetPath = directoryKey.directory;
        }
    }

    if (auto collapses = collapsedPerBucket_.find(bucketKey);
        collapses != collapsedPerBucket_.end() && collapses->second > maxCollapsedDirectoriesPerBucket_) {
        Summary& started = beginSummary(bucketKey, ChangeFlags::collapsed);
        countInSummary(started, bucketKey, relative, at, here, agent, count, flags);
        return row(started, bucketKey);
    }

    Key key{root, targetPath, bucket};
    auto pending = rows_.find(key);
    if (pending == rows_.end()) {
        ChangeRow fresh;
        fresh.bucketTs = bucket;
        fresh.root = root;
        fresh.path = targetPath;
        pending = rows_.emplace(key, std::move(fresh)).first;
    }
    ChangeRow& target = pending->second;
    if (targetIsDirectory) {
        target.isDir = true;
        if (targetPath != relative) target.flags |= ChangeFlags::collapsed;
    }
    if (here) {
        target.here += count;
    } else {
        target.away += count;
    }
    if (agent) target.agent += count;
    ChangeRow result = target;
    if (here) noteHere(Target::row(std::move(key)), at, count);
    return result;
}

void ChangeBucketAggregator::collapse(const DirectoryKey& directory, const PathSet& files) {
    collapsed_.insert(directory);
    newlyCollapsed_.insert(directory);
    ++collapsedPerBucket_[BucketKey{directory.root, directory.bucket}];

    Key key{directory.root, directory.directory, directory.bucket};
    auto pending = rows_.find(key);
    if (pending == rows_.end()) {
        ChangeRow fresh;
        fresh.bucketTs = directory.bucket;
        fresh.root = directory.root;
        fresh.path = directory.directory;
        pending = rows_.emplace(key, std::move(fresh)).first;
    }
    ChangeRow& folded = pending->second;
    folded.isDir = true;
    folded.flags |= ChangeFlags::collapsed;
    for (const std::string& path : files) {
        auto file = rows_.find(Key{directory.root, path, directory.bucket});
        if (file == rows_.end() || file == pending) continue;
        folded.here += file->second.here;
        folded.away += file->second.away;
        folded.agent += file->second.agent;
        folded.flags |= file->second.flags;
        rows_.erase(file);
    }
}

ChangeBucketAggregator::Summary& ChangeBucketAggregator::beginSummary(const BucketKey& key, ChangeFlags flags) {
    Summary& summary = summaries_[key];
    summary.flags |= flags;
    std::erase_if(filesPerDirectory_, [&](const auto& entry) {
        return entry.first.bucket == key.bucket && entry.first.root == key.root;
    });
    std::erase_if(collapsed_,
                  [&](const DirectoryKey& entry) { return entry.bucket == key.bucket && entry.root == key.root; });
    distinctPaths_.erase(key);
    collapsedPerBucket_.erase(key);
    return summary;
}

void ChangeBucketAggregator::countInSummary(Summary& summary, const BucketKey& key, const std::string& relative,
                                            Instant at, bool here, bool agent, int64_t count,
                                            FileChangeFlags flags) {
    if (here) noteHere(Target::summary(key), at, count);
    summary.events = saturatingAdd(summary.events, count);
    if (flags.isArrival()) summary.arrivals = saturatingAdd(summary.arrivals, count);
    if (flags.isEdit()) summary.edits = saturatingAdd(summary.edits, count);
    if (flags.isCoalesced()) summary.flags |= ChangeFlags::coalesced;
    if (here) {
        summary.here = saturatingAdd(summary.here, count);
    } else {
        summary.away = saturatingAdd(summary.away, count);
    }
    if (agent) summary.agent = saturatingAdd(summary.agent, count);
    // The change's own directory bit decides, not how the caller counts it.
    summary.fold(relative, flags.contains(FileChangeFlags::isDir));
}

ChangeRow ChangeBucketAggregator::row(const Summary& summary, const BucketKey& bucketKey) {
    ChangeRow result;
    result.bucketTs = bucketKey.bucket;
    result.root = bucketKey.root;
    result.path = summary.ancestor.value_or("");
    result.isDir = true;
    result.here = summary.here;
    result.away = summary.away;
    result.agent = summary.agent;
    result.flags = summary.flags | ChangeFlags::collapsed;
    if (summary.events >= 1 && summary.edits == 0 &&
        0.9 * static_cast<double>(summary.events) <= static_cast<double>(summary.arrivals)) {
        result.flags |= ChangeFlags::bulkCopy;
    }
    return result;
}

ChangeBucketAggregator::Drained ChangeBucketAggregator::drain() {
    Drained drained;
    for (const DirectoryKey& directory : newlyCollapsed_) {
        drained.collapses.push_back(ChangeCollapse{directory.root, directory.directory, directory.bucket, false});
    }
    for (auto& [key, summary] : summaries_) {
        std::string anchor = summary.ancestor.value_or("");
        std::erase_if(rows_, [&](const auto& entry) {
            const ChangeRow& pending = entry.second;
            if (pending.bucketTs != key.bucket || pending.root != key.root) return false;
            if (!anchor.empty() && pending.path != anchor && !isUnder(pending.path, anchor)) return false;
            summary.here += pending.here;
            summary.away += pending.away;
            summary.agent += pending.agent;
            summary.flags |= pending.flags;
            return true;
        });
        auto sent = summaryAncestors_.find(key);
        if (sent == summaryAncestors_.end() || sent->second != anchor) {
            summaryAncestors_[key] = anchor;
            drained.collapses.push_back(ChangeCollapse{key.root, anchor, key.bucket, true});
        }
    }
    drained.rows.reserve(rows_.size() + summaries_.size());
    for (const auto& entry : rows_) drained.rows.push_back(entry.second);
    for (const auto& [key, summary] : summaries_) drained.rows.push_back(row(summary, key));

    std::sort(drained.rows.begin(), drained.rows.end(), [](const ChangeRow& a, const ChangeRow& b) {
        return std::tie(a.bucketTs, a.root, a.path) < std::tie(b.bucketTs, b.root, b.path);
    });
    std::sort(drained.collapses.begin(), drained.collapses.end(), [](const ChangeCollapse& a, const ChangeCollapse& b) {
        return std::tie(a.bucketTs, a.root, a.directory) < std::tie(b.bucketTs, b.root, b.directory);
    });

    rows_.clear();
    newlyCollapsed_.clear();
    hereLedger_.clear();
    for (auto& entry : summaries_) {
        entry.second.here = 0;
        entry.second.away = 0;
        entry.second.agent = 0;
    }
    return drained;
}

void ChangeBucketAggregator::expire(Instant before, Instant now) {
    int64_t cutoff = bucketStart(before);
    auto stale = [&](const auto& entry) { return entry.first.bucket < cutoff; };
    std::erase_if(filesPerDirectory_, stale);
    std::erase_if(collapsed_, [&](const DirectoryKey& key) { return key.bucket < cutoff; });
    std::erase_if(distinctPaths_, stale);
    std::erase_if(collapsedPerBucket_, stale);
    std::erase_if(summaries_, stale);
    std::erase_if(summaryAncestors_, stale);
    for (auto& entry : floods_) entry.second.tick(now);
}

size_t ChangeBucketAggregator::pendingRowCount() const { return rows_.size() + summaries_.size(); }

bool ChangeBucketAggregator::hasUndrainedCounts() const {
    if (!rows_.empty()) return true;
    return std::any_of(summaries_.begin(), summaries_.end(),
                       [](const auto& entry) { return entry.second.here + entry.second.away > 0; });
}

size_t ChangeBucketAggregator::retainedPathCount() const {
    size_t files = 0;
    for (const auto& entry : filesPerDirectory_) files += entry.second.size();
    return rows_.size() + collapsed_.size() + files + summaries_.size() + hereLedger_.size();
}

}  // namespace morrowlake
