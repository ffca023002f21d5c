#include "Core/Events/DayFingerprint.hpp"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Core/Events/Event.hpp"

namespace morrowlake {

DayFingerprint DayFingerprint::make(const std::vector<Event>& events) {
    DayFingerprint print;
    for (const Event& event : events) {
        if (event.kind.isContext()) continue;
        print.add(event.ts, event.lastTs, event.samples, isHiddenWindow(event));
    }
    return print;
}

void DayFingerprint::merge(const DayFingerprint& other) {
    events += other.events;
    maxTs = std::max(maxTs, other.maxTs);
    samples += other.samples;
    hidden += other.hidden;
    checksum += other.checksum;
}

int64_t DayFingerprint::intervalChecksum(int64_t id, int64_t start, std::optional<int64_t> end,
                                         std::optional<int64_t> last, std::optional<int64_t> prompts) {
    // The triggers' arithmetic step by step: SQLite's % keeps the dividend's sign as C++'s
    // does, and no product reaches 2^63.
    constexpr int64_t prime = 2147483629, factor = 1664525;
    auto term = [](int64_t value) { return (value % prime + prime) % prime; };
    int64_t hash = term(id);
    for (int64_t value : {start, end.value_or(-1), last.value_or(-1), prompts.value_or(-1)})
        hash = (hash * factor + term(value)) % prime;
    return (hash * (hash + factor)) % prime;
}

void DayFingerprint::add(int64_t ts, std::optional<int64_t> lastTs, std::optional<int64_t> rowSamples,
                         bool isHidden) {
    events += 1;
    maxTs = std::max({maxTs, ts, lastTs.value_or(ts)});
    if (rowSamples && *rowSamples >= 0) samples += *rowSamples;
    if (isHidden) hidden += 1;
}

bool DayFingerprint::isHiddenWindow(const Event& event) {
    if (event.kind != EventKind::window || !event.payload) return false;
    const std::string_view text = *event.payload;
    // A key can only be "hidden" when the text spells it out or escapes a character.
    if (text.find("hidden") == std::string_view::npos && text.find("\\u") == std::string_view::npos) return false;
    const nlohmann::json payload = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) return false;
    auto found = payload.find("hidden");
    if (found == payload.end() || found->is_null()) return false;
    return !(found->is_string() && found->get_ref<const std::string&>().empty());
}

}  // namespace morrowlake
