#include "Core/Activity/TodaySlices.hpp"

#include "Core/Places/ProjectBoundaries.hpp"

namespace morrowlake {

TodaySlices::TodaySlices(Now now) : now_(std::move(now)) {}

bool TodaySlices::lastWasIncremental() const {
    std::lock_guard lock(mutex_);
    return incremental_;
}

size_t TodaySlices::keptFiles() const {
    std::lock_guard lock(mutex_);
    return files_.size();
}

TodaySlices::Files TodaySlices::kept(std::string_view dayKey) const {
    std::lock_guard lock(mutex_);
    if (dayKey != dayKey_ || now_() - keptSince_ >= BoundaryMemo::lifetime) return {};
    return files_;
}

void TodaySlices::restore(std::string_view dayKey, Files files) {
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
    dayKey_ = std::string(dayKey);
    keptSince_ = now_();
}

std::vector<ActivitySlice> TodaySlices::changeSlices(std::string_view dayKey, const std::vector<ChangeRow>& rows,
                                                     ProjectUnitResolver& units) {
    std::lock_guard lock(mutex_);
    const BootClock::time_point now = now_();
    incremental_ = !files_.empty() && dayKey == dayKey_ && now - keptSince_ < BoundaryMemo::lifetime;
    if (!incremental_) {
        // Another day, or answers about folders old enough that a fresh look may differ.
        files_.clear();
        dayKey_ = std::string(dayKey);
        keptSince_ = now;
    }
    std::vector<ActivitySlice> out;
    out.reserve(rows.size());
    std::string key;
    for (const ChangeRow& row : rows) {
        if (ActivityInvestigation::saturatingAdd(row.here, row.away) < 1) continue;
        ActivityInvestigation::changeKey(row, key);
        auto file = files_.find(key);
        if (file == files_.end()) file = files_.emplace(key, ActivityInvestigation::fileAttribution(row, units)).first;
        out.push_back(*ActivityInvestigation::changeSlice(row, file->second));
    }
    return out;
}

}  // namespace morrowlake
