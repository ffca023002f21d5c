#include "Core/Presentation/DayLanesBuilder.hpp"

#include <algorithm>
#include <map>

#include "Core/Agents/AgentTool.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/Places/PlaceLabel.hpp"

namespace morrowlake {

namespace {

using Lane = DayLanes::Lane;
using Block = DayLanes::Block;
using Header = DayLanes::Header;
using ActiveSpans = DayLanesBuilder::ActiveSpans;

bool overlapsNone(int64_t start, int64_t end, const ActiveSpans& spans) {
    for (const auto& [s, e] : spans)
        if (std::max(start, s) < std::min(end, e)) return false;
    return true;
}

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

Header placeHeader(const DayPlaces::Place& place, PlaceTreeKind tree, int64_t divisor, std::optional<std::string> absolutePath,
                   const Locale& locale) {
    const int64_t total = place.here + place.away;
    return Header(place.label,
                  PlaceLabel::suffix(place.kind, place.folded, place.flags, static_cast<double>(total), locale),
                  PlaceAppearance::kind(place.path, place.kind, tree, place.flags), place.path, place.kind, place.here,
                  place.away, place.agent, place.folded,
                  static_cast<double>(total) / static_cast<double>(std::max<int64_t>(divisor, 1)), std::move(absolutePath),
                  place.members, place.flags);
}

std::vector<Lane> placeLanes(const DayPlaces::Tree& tree, PlaceTreeKind kind, bool outlined, LocalDay::Range day,
                             const ActiveSpans& activeSpans, const Locale& locale) {
    std::vector<Lane> lanes;
    for (const DayPlaces::Place& place : tree.places) {
        std::vector<Block> blocks = DayLanesBuilder::blocks(place.marks, day.start, activeSpans, day.end);
        if (blocks.empty()) continue;
        lanes.push_back(Lane{DayLanesBuilder::rowID(kind, place), DayRowGroup::make(kind),
                             placeHeader(place, kind, tree.here + tree.away, std::nullopt, locale), std::move(blocks), {},
                             outlined});
    }
    return lanes;
}

// Seconds covered by at least one of the active or idle blocks.
int64_t unlockedSeconds(const std::vector<DayLanes::PresenceBlock>& presence) {
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const DayLanes::PresenceBlock& block : presence)
        if ((block.state == PresenceState::active || block.state == PresenceState::idle) && block.end > block.start)
            spans.emplace_back(block.start, block.end);
    std::sort(spans.begin(), spans.end());
    int64_t total = 0;
    std::optional<std::pair<int64_t, int64_t>> run;
    for (const auto& span : spans) {
        if (run && span.first <= run->second) {
            run->second = std::max(run->second, span.second);
            continue;
        }
        if (run) total += run->second - run->first;
        run = span;
    }
    if (run) total += run->second - run->first;
    return total;
}

std::string_view toolName(std::string_view source) {
    if (std::optional<AgentTool> tool = AgentTool::fromRawValue(source)) return tool->displayName();
    return source;
}

}  // namespace

std::optional<DayLanes> DayLanesBuilder::build(const DayPlaces& places, Instant now, const std::vector<PromptMark>& prompts,
                                               const WiFiHistory& wifi, const std::vector<std::string>& roots,
                                               bool fromRawRows, const Calendar& calendar, const Locale& locale) {
    const std::optional<LocalDay::Range> day = LocalDay::range(places.date, calendar);
    if (!day) return std::nullopt;
    const int64_t cap = std::min(std::max(unixSeconds(now), day->start), day->end);
    std::vector<DayLanes::PresenceBlock> presenceBlocks = presence(places.presence, *day);
    ActiveSpans activeSpans;
    for (const DayLanes::PresenceBlock& block : presenceBlocks)
        if (block.state == PresenceState::active) activeSpans.emplace_back(block.start, block.end);

    std::vector<Lane> attention =
        placeLanes(places.separatedAttention(false), PlaceTreeKind::attention, false, *day, activeSpans, locale);
    std::vector<Lane> agents = attachPrompts(
        prompts, placeLanes(places.agents, PlaceTreeKind::agents, true, *day, activeSpans, locale));
    std::vector<Lane> wifiRows = wifiLanes(wifi, *day, activeSpans);

    // Websites and Wi-Fi do not widen the axis.
    std::vector<Lane> widening = attention;
    widening.insert(widening.end(), agents.begin(), agents.end());
    const std::optional<int64_t> first = earliest(presenceBlocks, widening, places.changes, day->start);
    const std::optional<int64_t> last = latest(presenceBlocks, widening, places.changes, day->start, cap);
    const DayAxis axis = DayAxis::make(day->start, day->end, first, last);
    std::vector<DayLanes::HeatRow> changes =
        heatRows(places.changes, day->start, axis.cellHours(), activeSpans, roots, locale);
    std::vector<Lane> websites =
        placeLanes(places.separatedAttention(true), PlaceTreeKind::websites, false, *day, activeSpans, locale);

    const int64_t unlocked = unlockedSeconds(presenceBlocks);
    std::optional<int64_t> firstActivity, lastActivity;
    for (const auto& [start, end] : activeSpans) {
        firstActivity = firstActivity ? std::min(*firstActivity, start) : start;
        lastActivity = lastActivity ? std::max(*lastActivity, end) : end;
    }
    return DayLanes(places.date, axis, std::move(presenceBlocks), std::move(attention), std::move(websites),
                    std::move(agents), std::move(wifiRows), std::move(changes), places.totals, unlocked, firstActivity,
                    lastActivity, fromRawRows);
}

std::vector<DayLanes::PresenceBlock> DayLanesBuilder::presence(const std::vector<DayPlaces::Span>& spans,
                                                               LocalDay::Range dayRange) {
    std::vector<DayLanes::PresenceBlock> blocks;
    for (const DayPlaces::Span& span : spans) {
        if (span.end - span.start <= 0) continue;
        const int64_t start = std::max(span.start, dayRange.start);
        const int64_t end = std::min(span.end, dayRange.end);
        if (end - start <= 0) continue;
        blocks.push_back({start, end, span.state, span.reason});
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    auto trimmable = [](const DayLanes::PresenceBlock& block) {
        return block.state == PresenceState::idle && (!block.reason || block.reason->empty());
    };
    size_t first = 0;
    while (first < blocks.size() && trimmable(blocks[first])) ++first;
    size_t last = blocks.size();
    while (last > first && trimmable(blocks[last - 1])) --last;
    return std::vector<DayLanes::PresenceBlock>(blocks.begin() + static_cast<std::ptrdiff_t>(first),
                                                blocks.begin() + static_cast<std::ptrdiff_t>(last));
}

std::vector<Block> DayLanesBuilder::blocks(std::string_view marks, int64_t dayStart, const ActiveSpans& activeSpans,
                                           std::optional<int64_t> dayEnd) {
    std::vector<Block> made;
    size_t i = 0;
    while (i < marks.size()) {
        if (digit(marks[i]) == 0) {
            ++i;
            continue;
        }
        const size_t begin = i;
        int level = 0;
        while (i < marks.size() && digit(marks[i]) > 0) level = std::max(level, digit(marks[i++]));
        const int64_t start = dayStart + slotSeconds * static_cast<int64_t>(begin);
        int64_t end = dayStart + slotSeconds * static_cast<int64_t>(i);
        if (dayEnd) {
            if (start >= *dayEnd) break;
            end = std::min(end, *dayEnd);
        }
        made.push_back(Block{static_cast<int>(made.size()), start, end, level, overlapsNone(start, end, activeSpans), {}});
    }
    return made;
}

std::string DayLanesBuilder::rowID(PlaceTreeKind kind, const DayPlaces::Place& place) {
    return std::string(kind.rawValue()) + "|" + place.id();
}

std::vector<Lane> DayLanesBuilder::attachPrompts(const std::vector<PromptMark>& prompts, std::vector<Lane> lanes) {
    if (prompts.empty() || lanes.empty()) return lanes;
    std::map<size_t, std::vector<int64_t>> attached;  // lane position to instants
    for (const PromptMark& prompt : prompts) {
        const std::string_view tool = toolName(prompt.source);
        std::optional<size_t> covering, byFolder;
        const std::string folder = DirectoryLabel::normalize(prompt.cwd);
        for (size_t i = 0; i < lanes.size(); ++i) {
            const std::vector<std::string>& path = lanes[i].header.path;
            if (path.empty() || path[0] != tool) continue;
            if (!covering) {
                for (const Block& block : lanes[i].blocks)
                    if (block.start <= prompt.ts && prompt.ts < block.end) covering = i;
            }
            if (!byFolder && path.size() >= 2) {
                const std::string& part = path[1];
                const std::string tail = "/" + part;
                if (part == folder ||
                    (folder.size() >= tail.size() && folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0))
                    byFolder = i;
            }
        }
        if (std::optional<size_t> target = covering ? covering : byFolder) attached[*target].push_back(prompt.ts);
    }
    for (auto& [index, instants] : attached) {
        std::sort(instants.begin(), instants.end());
        lanes[index].prompts = std::move(instants);
    }
    return lanes;
}

std::optional<int> DayLanesBuilder::firstMarkedSlot(const DayPlaces::Tree& tree) {
    std::optional<int> first;
    for (const DayPlaces::Place& place : tree.places) {
        for (size_t i = 0; i < place.marks.size(); ++i) {
            if (digit(place.marks[i]) == 0) continue;
            if (!first || static_cast<int>(i) < *first) first = static_cast<int>(i);
            break;
        }
    }
    return first;
}

std::optional<int> DayLanesBuilder::lastMarkedSlot(const DayPlaces::Tree& tree) {
    std::optional<int> last;
    for (const DayPlaces::Place& place : tree.places) {
        for (size_t i = place.marks.size(); i-- > 0;) {
            if (digit(place.marks[i]) == 0) continue;
            if (!last || static_cast<int>(i) > *last) last = static_cast<int>(i);
            break;
        }
    }
    return last;
}

std::optional<int64_t> DayLanesBuilder::earliest(const std::vector<DayLanes::PresenceBlock>& presence,
                                                 const std::vector<Lane>& lanes, const DayPlaces::Tree& tree,
                                                 int64_t dayStart) {
    std::optional<int64_t> result;
    auto consider = [&](int64_t value) { result = result ? std::min(*result, value) : value; };
    for (const DayLanes::PresenceBlock& block : presence)
        if (block.state == PresenceState::active) consider(block.start);
    for (const Lane& lane : lanes)
        if (!lane.blocks.empty()) consider(lane.blocks.front().start);
    if (std::optional<int> slot = firstMarkedSlot(tree)) consider(dayStart + slotSeconds * *slot);
    return result;
}

std::optional<int64_t> DayLanesBuilder::latest(const std::vector<DayLanes::PresenceBlock>& presence,
                                               const std::vector<Lane>& lanes, const DayPlaces::Tree& tree,
                                               int64_t dayStart, int64_t cap) {
    std::optional<int64_t> result;
    auto consider = [&](int64_t value) { result = result ? std::max(*result, value) : value; };
    for (const DayLanes::PresenceBlock& block : presence)
        if (block.state == PresenceState::active) consider(block.end);
    for (const Lane& lane : lanes)
        if (!lane.blocks.empty()) consider(lane.blocks.back().end);
    if (std::optional<int> slot = lastMarkedSlot(tree)) consider(dayStart + slotSeconds * (*slot + 1));
    if (result && *result > cap) result = cap;
    return result;
}

std::vector<DayLanes::HeatRow> DayLanesBuilder::heatRows(const DayPlaces::Tree& tree, int64_t dayStart,
                                                         const std::vector<int>& hours, const ActiveSpans& activeSpans,
                                                         const std::vector<std::string>& roots, const Locale& locale) {
    std::vector<DayLanes::HeatRow> rows;
    for (const DayPlaces::Place& place : tree.places) {
        if (place.here + place.away <= 0) continue;
        const PlaceKind kind = PlaceAppearance::kind(place.path, place.kind, PlaceTreeKind::changes, place.flags);
        std::optional<std::string> absolutePath;
        if (kind.isNamed()) absolutePath = PlaceAppearance::absolutePath(place.path, roots);
        DayLanes::HeatRow row{rowID(PlaceTreeKind::changes, place),
                              placeHeader(place, PlaceTreeKind::changes, tree.here + tree.away, std::move(absolutePath), locale),
                              {}};
        row.cells.reserve(hours.size());
        for (int hour : hours) {
            int level = 0;
            if (hour >= 0) {
                for (int k = 0; k < 4; ++k) level = std::max(level, place.mark(4 * hour + k));
            }
            const int64_t hourStart = dayStart + 3600 * static_cast<int64_t>(hour);
            row.cells.push_back({hour, level, overlapsNone(hourStart, hourStart + 3600, activeSpans)});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Lane> DayLanesBuilder::wifiLanes(const WiFiHistory& wifi, LocalDay::Range dayRange,
                                             const ActiveSpans& activeSpans) {
    struct Key {
        std::string id;
        WiFiPayload network;
        std::vector<Block> blocks;
        int64_t total = 0;
        int64_t away = 0;
    };
    std::vector<Key> keys;  // first-seen order
    std::map<std::string, size_t> positions;
    for (const WiFiHistory::Interval& interval : wifi.intervals) {
        const int64_t start = std::max(interval.firstSeen, dayRange.start);
        const int64_t end = std::min(std::max(interval.firstSeen, interval.lastSeen), dayRange.end);
        if (end < start) continue;
        std::string id = laneID(interval.network);
        auto found = positions.find(id);
        if (found == positions.end()) {
            found = positions.emplace(id, keys.size()).first;
            keys.push_back(Key{std::move(id), interval.network, {}, 0, 0});
        }
        Key& key = keys[found->second];
        const bool isAway = overlapsNone(start, std::max(end, start + 1), activeSpans);
        key.blocks.push_back(Block{static_cast<int>(key.blocks.size()), start, end, 3, isAway, interval.samples});
        key.total += end - start;
        if (isAway) key.away += end - start;
    }
    int64_t all = 0;
    for (const Key& key : keys) all += key.total;
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.network.hasName() != b.network.hasName()) return a.network.hasName();
        if (a.total != b.total) return a.total > b.total;
        return a.network.label() < b.network.label();
    });
    std::vector<Lane> lanes;
    for (Key& key : keys) {
        Header header(key.network.label(), std::nullopt, PlaceKind::network, {}, DayPlaces::Place::Kind::place,
                      key.total - key.away, key.away, 0, 0,
                      static_cast<double>(key.total) / static_cast<double>(std::max<int64_t>(all, 1)), std::nullopt, {},
                      ChangeFlags());
        lanes.push_back(Lane{std::move(key.id), DayRowGroup::wifi, std::move(header), std::move(key.blocks), {}, false});
    }
    return lanes;
}

std::string DayLanesBuilder::laneID(const WiFiPayload& network) {
    return "wifi|" + std::string(rawValue(network.state)) + "|" + network.ssid.value_or("");
}

}  // namespace morrowlake
