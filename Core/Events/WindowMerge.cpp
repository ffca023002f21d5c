#include "Core/Events/WindowMerge.hpp"

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

bool WindowMerge::extends(const std::optional<Newest>& newest, bool startsNewEvent, std::string_view key,
                          const WindowPayload& payload, int64_t now, const Calendar& calendar) {
    if (startsNewEvent || !newest || !newest->ts) return false;
    if (newest->key != key) return false;
    Event stored;
    stored.payload = newest->payload;
    if (stored.decodePayload<WindowPayload>() != payload) return false;
    const int64_t start = *newest->ts;
    const int64_t last = newest->lastTs.value_or(start);
    if (now < start || now < last) return false;
    if (now - last > static_cast<int64_t>(Defaults::windowCollapseMaxGapSeconds)) return false;
    auto day = [&](int64_t t) { return LocalDay::dayKey(Instant(std::chrono::seconds(t)), calendar); };
    return day(now) == day(start);
}

}  // namespace morrowlake
