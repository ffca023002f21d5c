#include "Collectors/Files/FileActivityNoisy.hpp"

#include "Collectors/Files/ChangeBucketAggregator.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/HashCombine.hpp"
#include "Core/Foundation/Log.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace morrowlake {
namespace {

constexpr const char* rootItself = ".";

int64_t saturatingIncrement(int64_t value) {
    return value >= ChangeBucketAggregator::countCap ? ChangeBucketAggregator::countCap : value + 1;
}

}  // namespace

std::size_t FileActivityNoisy::NoisySlotHash::operator()(const NoisySlot& slot) const noexcept {
    return hashCombine(std::hash<WatchedDirectory>{}(slot.directory), std::hash<int64_t>{}(slot.bucket));
}

std::string FileActivityNoisy::guardKey(std::string_view relative, bool isDirectory) {
    std::string key;
    if (isDirectory) {
        key = std::string(relative);
    } else if (auto slash = relative.rfind('/'); slash != std::string_view::npos) {
        key = std::string(relative.substr(0, slash));
    }
    return key.empty() ? std::string(rootItself) : key;
}

int64_t FileActivityNoisy::startOfHour(Instant instant, const Calendar& calendar) {
    const int64_t second = unixSeconds(instant);
    Calendar::Components parts = calendar.components(instant);
    if (parts.year == 0) {
        int64_t remainder = second % 3600;
        if (remainder < 0) remainder += 3600;
        return second - remainder;
    }
    return second - (static_cast<int64_t>(parts.minute) * 60 + parts.second);
}

std::optional<NoisyDirectory> FileActivityNoisy::activeNoisyEntry(const WatchedDirectory& covering,
                                                                  Instant at) const {
    if (noisy_.empty()) return std::nullopt;
    const int64_t now = unixSeconds(at);
    std::string prefix;
    std::size_t depth = 0;
    std::string_view rest = covering.dir;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (piece.empty()) continue;
        if (++depth > maxNoisyDepth) break;
        if (!prefix.empty()) prefix += '/';
        prefix += piece;
        if (auto held = noisy_.find(WatchedDirectory{covering.root, prefix}); held != noisy_.end()) {
            if (now < held->second.until) return held->second;
            continue;
        }
        if (auto anyRoot = noisy_.find(WatchedDirectory{"", prefix}); anyRoot != noisy_.end())
            if (now < anyRoot->second.until) return anyRoot->second;
    }
    return std::nullopt;
}

bool FileActivityNoisy::remember(const NoisyDirectory& marker) {
    WatchedDirectory key = marker.directory();
    auto held = noisy_.find(key);
    if (held != noisy_.end()) {
        held->second = marker;
    } else {
        if (noisy_.size() >= maxNoisyMarkers) return false;
        noisy_.emplace(std::move(key), marker);
    }
    noisyDirty_ = true;
    return true;
}

void FileActivityNoisy::trimNoisy() {
    if (noisy_.size() <= maxNoisyMarkers) return;
    std::vector<const NoisyDirectory*> order;
    order.reserve(noisy_.size());
    for (const auto& [key, marker] : noisy_) order.push_back(&marker);
    std::sort(order.begin(), order.end(), [](const NoisyDirectory* a, const NoisyDirectory* b) {
        if (a->until != b->until) return a->until < b->until;
        return a->dir < b->dir;
    });
    std::vector<WatchedDirectory> removed;
    for (std::size_t index = 0; index < noisy_.size() - maxNoisyMarkers; ++index)
        removed.push_back(order[index]->directory());
    for (const auto& key : removed) noisy_.erase(key);
}

void FileActivityNoisy::expireNoisy(Instant now) {
    const int64_t second = unixSeconds(now);
    std::size_t removed = std::erase_if(noisy_, [second](const auto& entry) { return second >= entry.second.until; });
    if (removed > 0) noisyDirty_ = true;
}

std::vector<NoisyDirectory> FileActivityNoisy::noisyDirectories() const {
    std::vector<NoisyDirectory> markers;
    markers.reserve(noisy_.size());
    for (const auto& [key, marker] : noisy_) markers.push_back(marker);
    std::sort(markers.begin(), markers.end(), [](const NoisyDirectory& a, const NoisyDirectory& b) {
        if (a.dir != b.dir) return a.dir < b.dir;
        return a.root < b.root;
    });
    return markers;
}

void FileActivityNoisy::tally(const WatchedDirectory& directory, int64_t bucket, bool here, bool agent) {
    Tally& tally = noisyPending_[NoisySlot{directory, bucket}];
    if (here) tally.here = saturatingIncrement(tally.here);
    else tally.away = saturatingIncrement(tally.away);
    if (agent) tally.agent = saturatingIncrement(tally.agent);
}

std::vector<ChangeRow> FileActivityNoisy::takeTallyRows() {
    std::unordered_map<NoisySlot, Tally, NoisySlotHash> pending;
    pending.swap(noisyPending_);
    std::vector<ChangeRow> rows;
    for (const auto& [slot, tally] : pending) {
        if (tally.here + tally.away < 1) continue;
        auto held = noisy_.find(slot.directory);
        if (held == noisy_.end()) continue;
        ChangeRow row;
        row.bucketTs = slot.bucket;
        row.root = held->second.root;
        row.path = held->second.dir == rootItself ? std::string() : held->second.dir;
        row.isDir = true;
        row.here = tally.here;
        row.away = tally.away;
        row.agent = tally.agent;
        rows.push_back(std::move(row));
    }
    // Stable order for a given set of tallies.
    std::sort(rows.begin(), rows.end(), [](const ChangeRow& a, const ChangeRow& b) {
        return std::tie(a.bucketTs, a.root, a.path) < std::tie(b.bucketTs, b.root, b.path);
    });
    return rows;
}

std::string FileActivityNoisy::checkpointText(const std::vector<NoisyDirectory>& markers) {
    return Trim::compactJSON(nlohmann::json(markers));
}

std::optional<std::string> FileActivityNoisy::takeCheckpoint() {
    if (!noisyDirty_) return std::nullopt;
    std::string text;
    try {
        text = checkpointText(noisyDirectories());
    } catch (const std::exception&) {
        Log::collectors().failure("Could not encode the silenced directories", std::current_exception());
        return std::nullopt;  // stays dirty for the next flush
    }
    noisyDirty_ = false;
    return text;
}

std::size_t FileActivityNoisy::restore(const std::vector<NoisyDirectory>& saved, Instant now) {
    const int64_t second = unixSeconds(now);
    for (const NoisyDirectory& marker : saved)
        if (second < marker.until) noisy_.try_emplace(marker.directory(), marker);
    trimNoisy();
    return noisy_.size();
}

void FileActivityNoisy::keepMarkersWithTallies() {
    std::erase_if(noisy_, [this](const auto& entry) {
        for (const auto& [slot, tally] : noisyPending_)
            if (slot.directory == entry.first) return false;
        return true;
    });
}

}  // namespace morrowlake
