#pragma once

#include "Platform/Linux/Logind/LogindInhibitors.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace morrowlake {

// logind keeps no time for its locks, so the provider remembers when it first saw each one:
// a lock seen in the previous listing keeps its stamp, a new one gets `now`, and a lock that is
// gone is forgotten (taken again later, it is new). A plain value; the owner locks it.
class InhibitorSightings {
public:
    // One stamp per inhibitor, in order.
    std::vector<int64_t> stamp(const std::vector<platform::logind::Inhibitor>& inhibitors, int64_t now);
    std::size_t count() const { return firstSeen_.size(); }

private:
    std::map<platform::logind::Inhibitor, int64_t> firstSeen_;
};

}  // namespace morrowlake
