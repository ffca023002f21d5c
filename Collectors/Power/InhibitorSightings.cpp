#include "Collectors/Power/InhibitorSightings.hpp"

namespace morrowlake {

std::vector<int64_t> InhibitorSightings::stamp(const std::vector<platform::logind::Inhibitor>& inhibitors,
                                               int64_t now) {
    std::map<platform::logind::Inhibitor, int64_t> next;
    std::vector<int64_t> stamps;
    stamps.reserve(inhibitors.size());
    for (const auto& inhibitor : inhibitors) {
        auto known = firstSeen_.find(inhibitor);
        int64_t first = known != firstSeen_.end() ? known->second : now;
        next.emplace(inhibitor, first);
        stamps.push_back(next.at(inhibitor));
    }
    firstSeen_ = std::move(next);
    return stamps;
}

}  // namespace morrowlake
