#include "Core/Calendar/DayAxis.hpp"

#include <algorithm>

namespace morrowlake {
namespace {

constexpr int64_t kHour = 3'600;

int64_t floorHours(int64_t seconds) { return (seconds >= 0 ? seconds : seconds - (kHour - 1)) / kHour; }
int64_t ceilHours(int64_t seconds) { return (seconds >= 0 ? seconds + (kHour - 1) : seconds) / kHour; }

std::vector<int> hourRun(int first, int last) {
    std::vector<int> out;
    for (int hour = first; hour < last; ++hour) out.push_back(hour);
    return out;
}

}  // namespace

DayAxis DayAxis::make(int64_t dayStart, int64_t dayEnd, std::optional<int64_t> first, std::optional<int64_t> last) {
    int64_t tentativeStart = dayStart + 25'200;
    if (first) {
        int64_t lead = std::max(*first - 1'800, dayStart) - dayStart;
        tentativeStart = std::min(tentativeStart, dayStart + floorHours(lead) * kHour);
    }
    int64_t tentativeEnd = dayStart + 79'200;
    if (last) {
        int64_t trail = std::min(*last + 1'800, dayEnd) - dayStart;
        tentativeEnd = std::max(tentativeEnd, dayStart + ceilHours(trail) * kHour);
    }
    int64_t s = std::max(tentativeStart, dayStart);
    int64_t e = std::min(std::max(tentativeEnd, tentativeStart + kHour), std::max(dayEnd, dayStart));
    return DayAxis{std::min(s, e), std::max(s, e), dayStart};
}

std::vector<int> DayAxis::cellHours() const {
    int first = static_cast<int>((start - dayStart) / kHour);
    int last = static_cast<int>((end - dayStart) / kHour);
    if (first >= last) return {first};
    return hourRun(first, last);
}

std::vector<int> DayAxis::hours() const {
    int first = static_cast<int>((start - dayStart) / kHour);
    int last = static_cast<int>((end - dayStart) / kHour);
    if (first >= last) return {first};
    return hourRun(first, last + 1);
}

double DayAxis::width(double from, double to) const {
    double span = end - start < 2 ? 1.0 : static_cast<double>(end - start);
    auto position = [&](double instant) { return std::clamp((instant - static_cast<double>(start)) / span, 0.0, 1.0); };
    return std::max(0.0, position(to) - position(from));
}

}  // namespace morrowlake
