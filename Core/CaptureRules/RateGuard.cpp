#include "Core/CaptureRules/RateGuard.hpp"

#include <memory>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace morrowlake {

namespace {

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

RateGuard::RateGuard(int threshold, double window, Calendar calendar)
    : threshold_(threshold), window_(window), calendar_(std::move(calendar)) {}

int64_t RateGuard::endOfHour(int64_t second, const Calendar& calendar) {
    const int64_t fallback = (floorDiv(second, 3600) + 1) * 3600;
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    if (!zone) return fallback;
    icu::UnicodeString id, unknown;
    zone->getID(id);
    icu::TimeZone::getUnknown().getID(unknown);
    if (id == unknown) {
        // Unknown zones come back as "Etc/Unknown"; there is no local hour to speak of.
        return fallback;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    zone->getOffset(static_cast<UDate>(second) * 1000.0, false, rawOffset, dstOffset, status);
    if (U_FAILURE(status)) return fallback;
    // Offsets are whole seconds in every zone in use; the local hour starts where local time is a multiple of 3600.
    const int64_t offset = (static_cast<int64_t>(rawOffset) + dstOffset) / 1000;
    const int64_t local = second + offset;
    const int64_t start = floorDiv(local, 3600) * 3600 - offset;
    return start + 3600;
}

RateGuard::Decision RateGuard::registerEvent(const WatchedDirectory& directory, Instant at) {
    const int64_t second = unixSeconds(at);

    if (!lastSweep_ || static_cast<double>(second - *lastSweep_) >= window_) sweep(second);

    if (auto noisy = noisyUntil_.find(directory); noisy != noisyUntil_.end()) {
        if (noisy->second <= second) {
            noisyUntil_.erase(noisy);
            events_.erase(directory);
        } else {
            return Decision{true, false, noisy->second};
        }
    }

    std::deque<int64_t>& seconds = events_[directory];
    seconds.push_back(second);
    const double cutoff = static_cast<double>(second) - window_;
    std::erase_if(seconds, [cutoff](int64_t s) { return static_cast<double>(s) <= cutoff; });

    if (static_cast<int64_t>(seconds.size()) > threshold_) {
        const int64_t until = endOfHour(second, calendar_);
        noisyUntil_[directory] = until;
        events_.erase(directory);
        return Decision{true, true, until};
    }
    return Decision{false, false, std::nullopt};
}

void RateGuard::sweep(int64_t second) {
    lastSweep_ = second;
    for (auto it = noisyUntil_.begin(); it != noisyUntil_.end();) {
        it = it->second <= second ? noisyUntil_.erase(it) : std::next(it);
    }
    const double cutoff = static_cast<double>(second) - window_;
    for (auto it = events_.begin(); it != events_.end();) {
        std::deque<int64_t>& seconds = it->second;
        std::erase_if(seconds, [cutoff](int64_t s) { return static_cast<double>(s) <= cutoff; });
        it = seconds.empty() ? events_.erase(it) : std::next(it);
    }
}

}  // namespace morrowlake
