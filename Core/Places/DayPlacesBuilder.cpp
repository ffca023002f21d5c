#include "Core/Places/DayPlacesBuilder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "Core/Events/SessionPayload.hpp"
#include "Core/Foundation/HeapBytes.hpp"
#include "Core/Places/PlaceTreeBuilder.hpp"

namespace morrowlake {

namespace {

using Kind = DayPlaces::Place::Kind;

std::vector<PlaceTreeBuilder::Span> treeSpans(const std::vector<ActiveSpan>& spans) {
    std::vector<PlaceTreeBuilder::Span> result;
    result.reserve(spans.size());
    for (const ActiveSpan& span : spans) result.push_back({span.start, span.end});
    return result;
}

std::string dayKeyOf(int64_t ts, const Calendar& calendar) {
    return LocalDay::dayKey(Instant(std::chrono::seconds(ts)), calendar);
}

double largestSlot(const std::map<int, double>& slots) {
    double largest = 0;
    for (const auto& [slot, weight] : slots) largest = std::max(largest, weight);
    return largest;
}

// What every build shares: the day's range, its cut-off and its active spans.
struct Day {
    LocalDay::Range range;
    int64_t now = 0;
    int64_t cutoff = 0;
    std::vector<ActiveSpan> spans;
    std::optional<int64_t> heartbeat;
};

Day dayOf(LocalDay::Range range, const std::vector<Event>& events, Instant now, std::optional<int64_t> heartbeat) {
    Day day;
    day.range = range;
    day.now = unixSeconds(now);
    day.heartbeat = heartbeat;
    day.cutoff = std::clamp(day.now, range.start, std::max(range.start, range.end));
    day.spans = DayStatsBuilder::spans(events, range, day.now, heartbeat);
    return day;
}

// The day a key names; none for a key that names no calendar day.
std::optional<Day> namedDay(std::string_view dayKey, const std::vector<Event>& events, Instant now,
                            std::optional<int64_t> heartbeat, const Calendar& calendar) {
    const std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    if (!range) return std::nullopt;
    return dayOf(*range, events, now, heartbeat);
}

// What a key that names no calendar day builds: places of that date and nothing in them.
DayPlacesBuilder::Build undatedBuild(std::string_view dayKey) {
    DayPlaces empty;
    empty.date = std::string(dayKey);
    return {std::move(empty), std::nullopt};
}

std::vector<Event> fileEvents(const std::vector<Event>& events) {
    std::vector<Event> files;
    for (const Event& event : events)
        if (event.kind == EventKind::file) files.push_back(event);
    return files;
}

std::shared_ptr<const MountTable> mountsOf(const DayPlacesBuilder::Services& services) {
    return services.mounts ? services.mounts : MountTable::current();
}

// With `bounded` the tree carries the day's slot weights; without, none.
PlaceTree changesTree(const Day& day, bool bounded, const std::vector<Event>& events,
                      const std::vector<ChangeRow>& changes, const RootAvailability& roots,
                      const DayPlacesBuilder::Services& services, const std::shared_ptr<const MountTable>& mounts) {
    const std::optional<int64_t> start = bounded ? std::optional(day.range.start) : std::nullopt;
    const std::optional<int64_t> end = bounded ? std::optional(day.range.end) : std::nullopt;
    const std::vector<Event> legacy = fileEvents(events);
    // Old file events are no quarter-hour buckets: such a day builds in full.
    if (services.today && bounded && legacy.empty() && day.now < day.range.end) {
        return services.today->tree(day.range.start, day.range.end, roots,
                                    TodayChanges::Services{services.mapper, services.boundaries, mounts}, changes);
    }
    if (services.units) return PlaceTreeBuilder::changes(changes, legacy, start, end, roots, services.mapper(), *services.units);
    return PlaceTreeBuilder::changes(changes, legacy, start, end, roots, services.mapper(), services.boundaries(), mounts);
}

// The trees but the changes tree; with `bounded` they carry the day's slot weights.
DayPlacesBuilder::Trees treesBesideChanges(const Day& day, bool bounded, const std::vector<Event>& events,
                                           const std::vector<AgentWork>& agentWork, int64_t pollSeconds,
                                           const DayPlacesBuilder::Services& services,
                                           const std::shared_ptr<const MountTable>& mounts) {
    if (services.settled && bounded && day.now < day.range.end)
        return services.settled->trees(day.range, day.now, day.spans, day.heartbeat, events, agentWork, pollSeconds,
                                       services, mounts);
    const std::optional<int64_t> start = bounded ? std::optional(day.range.start) : std::nullopt;
    const std::optional<int64_t> end = bounded ? std::optional(day.range.end) : std::nullopt;
    const std::vector<PlaceTreeBuilder::Span> spans = treeSpans(day.spans);
    DayPlacesBuilder::Trees trees;
    PlaceTreeBuilder::AttentionTrees attention =
        PlaceTreeBuilder::attentionTrees(events, spans, pollSeconds, start, end, mounts, services.payloads);
    trees.attention = std::move(attention.attention);
    trees.websites = std::move(attention.websites);
    trees.agents = PlaceTreeBuilder::agents(agentWork, spans, PlaceTreeBuilder::Range{day.range.start, day.cutoff},
                                            day.now, start, end, services.mapper(), mounts);
    return trees;
}

int slotCount(LocalDay::Range range) {
    return range.start < range.end
               ? static_cast<int>((range.end - range.start + DayPlacesBuilder::slotSeconds - 1) /
                                  DayPlacesBuilder::slotSeconds)
               : DayPlacesBuilder::defaultSlotCount;
}

RolledPlaces::PathSet shownBefore(const std::optional<DayPlaces>& previous, PlaceTreeKind kind) {
    if (!previous) return {};
    switch (kind.value) {
        case PlaceTreeKind::changes: return previous->changes.shownPaths();
        case PlaceTreeKind::attention: return previous->attention.shownPaths();
        case PlaceTreeKind::websites: return previous->websites.shownPaths();
        case PlaceTreeKind::agents: return previous->agents.shownPaths();
    }
    return {};
}

int64_t summed(const PlaceTree& tree) {
    return DayPlacesBuilder::rounded(tree.root().subtree.here + tree.root().subtree.away);
}

// The intervals the stores' fingerprint counts on this day: from their start's day to the
// day of their end (or last activity while open).
std::vector<AgentWork> workOfDay(const std::vector<AgentWork>& work, std::string_view dayKey, const Calendar& calendar) {
    std::vector<AgentWork> result;
    for (const AgentWork& interval : work) {
        const int64_t finish = std::max(interval.startTs, interval.endTs ? *interval.endTs : interval.lastTs);
        if (dayKeyOf(interval.startTs, calendar) <= dayKey && dayKey <= dayKeyOf(finish, calendar)) {
            result.push_back(interval);
        }
    }
    return result;
}

}  // namespace

// MARK: Trees

PlaceTree& DayPlacesBuilder::Trees::operator[](PlaceTreeKind kind) {
    switch (kind.value) {
        case PlaceTreeKind::changes: return changes;
        case PlaceTreeKind::attention: return attention;
        case PlaceTreeKind::websites: return websites;
        case PlaceTreeKind::agents: return agents;
    }
    return changes;
}

const PlaceTree& DayPlacesBuilder::Trees::operator[](PlaceTreeKind kind) const {
    return const_cast<Trees&>(*this)[kind];
}

DayPlacesBuilder::Trees DayPlacesBuilder::Trees::withoutSlots() const& { return Trees(*this).withoutSlots(); }

DayPlacesBuilder::Trees DayPlacesBuilder::Trees::withoutSlots() && {
    Trees result;
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) result[kind] = std::move((*this)[kind]).withoutSlots();
    return result;
}

void DayPlacesBuilder::Trees::merge(const Trees& other) {
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) (*this)[kind].merge(other[kind]);
}

// MARK: building

DayPlacesBuilder::Build DayPlacesBuilder::buildWithTrees(
    std::string_view dayKey, const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
    const std::vector<AgentWork>& agentWork, Instant now, const PlaceRollup::Configuration& configuration,
    const std::optional<DayPlaces>& previous, int64_t pollSeconds, const Calendar& calendar,
    const RootAvailability& roots, std::optional<int64_t> heartbeat, const Services& services) {
    std::optional<ChangesBuild> part =
        DayPlacesBuilder::changes(dayKey, events, changes, now, configuration, previous, calendar, roots, services);
    if (!part) return undatedBuild(dayKey);
    return buildWithTrees(dayKey, events, part->changes, std::move(part->tree), agentWork, now, configuration, previous,
                          pollSeconds, calendar, heartbeat, services);
}

std::optional<DayPlacesBuilder::ChangesBuild> DayPlacesBuilder::changes(
    std::string_view dayKey, const std::vector<Event>& events, const std::vector<ChangeRow>& changes, Instant now,
    const PlaceRollup::Configuration& configuration, const std::optional<DayPlaces>& previous,
    const Calendar& calendar, const RootAvailability& roots, const Services& services) {
    const std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    if (!range) return std::nullopt;
    // The changes tree rests on no span: the day needs no presence here.
    Day day;
    day.range = *range;
    day.now = unixSeconds(now);
    PlaceTree tree = changesTree(day, true, events, changes, roots, services, mountsOf(services));
    const Locale locale = services.locale ? *services.locale : Locale::current();
    ChangesBuild built;
    built.changes.tree = DayPlacesBuilder::tree(tree, configuration, shownBefore(previous, PlaceTreeKind::changes),
                                                slotCount(*range), locale);
    built.changes.total = summed(tree);
    built.changes.fingerprint = DayFingerprint::make({}, changes, {});
    built.tree = std::move(tree).withoutSlots();
    return built;
}

namespace {

// The record and unrolled trees of a day whose trees are all built.
DayPlacesBuilder::Build assembledPlaces(std::string_view dayKey, const Day& day, const std::vector<Event>& events,
                                  const DayPlacesBuilder::Changes& changes, PlaceTree changesTree,
                                  DayPlacesBuilder::Trees others, const std::vector<AgentWork>& agentWork,
                                  const PlaceRollup::Configuration& configuration,
                                  const std::optional<DayPlaces>& previous, const Calendar& calendar,
                                  const DayPlacesBuilder::Services& services) {
    const int slots = slotCount(day.range);
    DayPlacesBuilder::Trees trees = std::move(others);
    const Locale locale = services.locale ? *services.locale : Locale::current();
    auto converted = [&](PlaceTreeKind kind) {
        return DayPlacesBuilder::tree(trees[kind], configuration, shownBefore(previous, kind), slots, locale);
    };

    const LocalDay::Range reached{day.range.start, day.cutoff};
    int64_t activeSeconds = 0;
    for (const ActiveSpan& span : day.spans) activeSeconds += span.seconds();
    const PlaceTree::Node* hidden = trees.attention.node({PlaceTreeBuilder::hiddenLabel});
    int64_t prompts = 0;
    for (const Event& event : events)
        if (event.kind == EventKind::prompt) ++prompts;
    const int64_t hiddenSeconds = hidden ? DayPlacesBuilder::rounded(hidden->subtree.here + hidden->subtree.away) : 0;
    const DayPlaces::Totals totals(activeSeconds, changes.total, summed(trees.agents),
                                   DayPlacesBuilder::agentCoverage(agentWork, reached, day.now), summed(trees.attention),
                                   hiddenSeconds, prompts);

    const std::vector<Event> none;
    DayFingerprint fingerprint =
        DayFingerprint::make(services.eventsFingerprint ? none : events, {}, workOfDay(agentWork, dayKey, calendar));
    if (services.eventsFingerprint) fingerprint.merge(*services.eventsFingerprint);
    fingerprint.merge(changes.fingerprint);
    DayPlaces record(DayPlaces::currentSchema, std::string(dayKey), changes.tree, converted(PlaceTreeKind::attention),
                     converted(PlaceTreeKind::websites), converted(PlaceTreeKind::agents),
                     DayPlacesBuilder::presence(events, day.spans, reached), totals, fingerprint);
    DayPlacesBuilder::Trees unrolled = std::move(trees).withoutSlots();
    unrolled.changes = std::move(changesTree);
    return {record.fitted(DayPlaces::maxEncodedBytes, locale), std::move(unrolled)};
}

}  // namespace

DayPlacesBuilder::Build DayPlacesBuilder::buildWithTrees(
    std::string_view dayKey, const std::vector<Event>& events, const Changes& changes, PlaceTree changesTree,
    const std::vector<AgentWork>& agentWork, Instant now, const PlaceRollup::Configuration& configuration,
    const std::optional<DayPlaces>& previous, int64_t pollSeconds, const Calendar& calendar,
    std::optional<int64_t> heartbeat, const Services& services) {
    const std::optional<Day> day = namedDay(dayKey, events, now, heartbeat, calendar);
    if (!day) return undatedBuild(dayKey);
    Trees others = treesBesideChanges(*day, true, events, agentWork, pollSeconds, services, mountsOf(services));
    return assembledPlaces(dayKey, *day, events, changes, std::move(changesTree), std::move(others), agentWork,
                           configuration, previous, calendar, services);
}

DayPlacesBuilder::Trees DayPlacesBuilder::otherTrees(std::string_view dayKey, const std::vector<Event>& events,
                                                     const std::vector<AgentWork>& agentWork, Instant now,
                                                     int64_t pollSeconds, const Calendar& calendar,
                                                     std::optional<int64_t> heartbeat, const Services& services) {
    const std::optional<Day> day = namedDay(dayKey, events, now, heartbeat, calendar);
    if (!day) return {};
    return treesBesideChanges(*day, true, events, agentWork, pollSeconds, services,
                              mountsOf(services));
}

DayPlacesBuilder::Build DayPlacesBuilder::buildWithTrees(
    std::string_view dayKey, const std::vector<Event>& events, const Changes& changes, PlaceTree changesTree,
    Trees others, const std::vector<AgentWork>& agentWork, Instant now, const PlaceRollup::Configuration& configuration,
    const std::optional<DayPlaces>& previous, int64_t pollSeconds, const Calendar& calendar,
    std::optional<int64_t> heartbeat, const Services& services) {
    const std::optional<Day> day = namedDay(dayKey, events, now, heartbeat, calendar);
    if (!day) return undatedBuild(dayKey);
    return assembledPlaces(dayKey, *day, events, changes, std::move(changesTree), std::move(others), agentWork,
                           configuration, previous, calendar, services);
}

DayPlaces DayPlacesBuilder::build(std::string_view dayKey, const std::vector<Event>& events,
                                  const std::vector<ChangeRow>& changes, const std::vector<AgentWork>& agentWork,
                                  Instant now, const PlaceRollup::Configuration& configuration,
                                  const std::optional<DayPlaces>& previous, int64_t pollSeconds,
                                  const Calendar& calendar, const RootAvailability& roots,
                                  std::optional<int64_t> heartbeat, const Services& services) {
    return buildWithTrees(dayKey, events, changes, agentWork, now, configuration, previous, pollSeconds, calendar,
                          roots, heartbeat, services)
        .places;
}

std::optional<DayPlacesBuilder::Trees> DayPlacesBuilder::trees(std::string_view dayKey,
                                                               const std::vector<Event>& events,
                                                               const std::vector<ChangeRow>& changes,
                                                               const std::vector<AgentWork>& agentWork, Instant now,
                                                               int64_t pollSeconds, const Calendar& calendar,
                                                               const RootAvailability& roots,
                                                               std::optional<int64_t> heartbeat,
                                                               const Services& services) {
    const std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar);
    if (!range) return std::nullopt;
    const Day day = dayOf(*range, events, now, heartbeat);
    const std::shared_ptr<const MountTable> mounts = mountsOf(services);
    PlaceTree changed = changesTree(day, false, events, changes, roots, services, mounts);
    Trees trees = treesBesideChanges(day, false, events, agentWork, pollSeconds, services, mounts);
    trees.changes = std::move(changed);
    return trees;
}

// MARK: conversion

DayPlaces::Tree DayPlacesBuilder::tree(const PlaceTree& tree, const PlaceRollup::Configuration& configuration,
                                       const RolledPlaces::PathSet& previous, int slots, const Locale& locale) {
    const RolledPlaces rolled = PlaceRollup::roll(tree, configuration, previous, locale);
    double sharedScale = 0;
    for (const RolledPlaces::Row& row : rolled.rows)
        if (!row.flags.isFlood()) sharedScale = std::max(sharedScale, largestSlot(row.slots));

    std::vector<DayPlaces::Place> places;
    places.reserve(rolled.rows.size());
    for (const RolledPlaces::Row& row : rolled.rows) {
        const bool unnamed = row.kind == Kind::other || row.kind == Kind::background;
        const double scale = row.flags.isFlood() || !(sharedScale > 0) ? largestSlot(row.slots) : sharedScale;
        std::vector<DayPlaces::Place::Member> members;
        members.reserve(row.members.size());
        for (const RolledPlaces::Row::Member& member : row.members) {
            members.emplace_back(member.label, rounded(member.weight.here), rounded(member.weight.away),
                                 rounded(member.weight.agent));
        }
        places.emplace_back(row.label, unnamed ? std::vector<std::string>{} : row.path, row.kind,
                            rounded(row.weight.here), rounded(row.weight.away), rounded(row.weight.agent),
                            row.foldedCount, marks(row.slots, scale, slots), std::move(members), row.flags,
                            unnamed ? 0 : row.boundary);
    }
    const PlaceWeight& total = tree.root().subtree;
    return DayPlaces::Tree(std::move(places), rounded(total.here), rounded(total.away), rounded(total.agent));
}

int64_t DayPlacesBuilder::rounded(double value) {
    const double whole = std::round(value);
    if (!(whole > 0)) return 0;  // NaN too
    if (whole >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(whole);
}

std::string DayPlacesBuilder::marks(const std::map<int, double>& slots, double scale, int count) {
    if (slots.empty() || !(scale > 0)) return "";
    std::string text(static_cast<size_t>(std::max(count, 1)), '0');
    for (const auto& [slot, value] : slots) {
        if (slot < 0 || static_cast<size_t>(slot) >= text.size() || !(value > 0)) continue;
        const double share = value / scale;
        text[static_cast<size_t>(slot)] = share < 0.25 ? '1' : share < 0.55 ? '2' : '3';
    }
    return text;
}

// MARK: kept between builds

namespace {

// The spans as they are before `through`: what the windows and work ended by then rest on.
std::vector<ActiveSpan> spansBefore(const std::vector<ActiveSpan>& spans, int64_t through) {
    std::vector<ActiveSpan> cut;
    for (const ActiveSpan& span : spans)
        if (span.start < through) cut.push_back({span.start, std::min(span.end, through)});
    return cut;
}

// Where an interval's credit ends while now is past it: its end, or while open its last
// activity and the open time-out.
int64_t settledEnd(const AgentWork& interval) {
    return PlaceTreeBuilder::workEnd(interval, std::numeric_limits<int64_t>::max());
}

}  // namespace

DayPlacesBuilder::Trees DayPlacesSettled::trees(LocalDay::Range range, int64_t now, const std::vector<ActiveSpan>& spans,
                                                std::optional<int64_t> heartbeat, const std::vector<Event>& events,
                                                const std::vector<AgentWork>& work, int64_t pollSeconds,
                                                const DayPlacesServices& services,
                                                const std::shared_ptr<const MountTable>& mounts) {
    const int64_t cutoff = std::clamp(now, range.start, std::max(range.start, range.end));
    // While a span is open its end follows now, or falls back to the heartbeat once that
    // lags: what ended by the heartbeat stays as it is.
    int64_t through = DayStatsBuilder::hasOpenStart(events) && heartbeat ? std::min(now, *heartbeat) : now;
    through = std::clamp(through, range.start, cutoff);
    const bool sameDay = kept_ && range == range_ && pollSeconds == pollSeconds_ && through_ <= cutoff &&
                         spansBefore(spans, through_) == present_;

    // The windows ended by the kept moment must be the ones kept, in the same order.
    bool windowsHold = sameDay;
    if (windowsHold) {
        size_t next = 0;
        for (const Event& event : events) {
            if (event.kind != EventKind::window || PlaceTreeBuilder::windowEnd(event, pollSeconds) > through_) continue;
            if (next == windows_.size() || !(event == windows_[next])) {
                windowsHold = false;
                break;
            }
            ++next;
        }
        windowsHold = windowsHold && next == windows_.size();
    }
    const bool agentsHold = sameDay && work == work_;
    reuse_ = {windowsHold, agentsHold};
    constexpr int64_t never = std::numeric_limits<int64_t>::min();
    const int64_t windowsFrom = windowsHold ? through_ : never;
    const int64_t agentsFrom = agentsHold ? through_ : never;
    // Kept, the moment stays where it was even when the heartbeat falls back: what is kept still holds.
    if (sameDay) through = std::max(through, through_);
    if (!windowsHold) {
        windows_.clear();
        attention_ = PlaceTree(PlaceTreeKind::attention);
        websites_ = PlaceTree(PlaceTreeKind::websites);
    }
    if (!agentsHold) {
        work_ = work;
        labels_ = work.empty() ? std::vector<std::string>() : PlaceTreeBuilder::agentLabels(work, services.mapper(), mounts);
        agents_ = PlaceTree(PlaceTreeKind::agents);
    }
    kept_ = true;
    range_ = range;
    pollSeconds_ = pollSeconds;
    through_ = through;
    present_ = spansBefore(spans, through);

    const std::vector<PlaceTreeBuilder::Span> present = treeSpans(spans);
    WindowPayloads own;
    WindowPayloads& payloads = services.payloads ? *services.payloads : own;
    // Fed windows go into fresh trees: the settling ones then into the kept trees, the rest
    // only into this build's.
    struct Feeds {
        PlaceTreeBuilder::AttentionFeed attention, websites;
    };
    auto feeds = [&] {
        return Feeds{PlaceTreeBuilder::AttentionFeed(present, pollSeconds, range.start, range.end, false, mounts),
                     PlaceTreeBuilder::AttentionFeed(present, pollSeconds, range.start, range.end, true, mounts)};
    };
    std::optional<Feeds> settling, open;
    for (const Event& event : events) {
        if (event.kind != EventKind::window) continue;
        const int64_t end = PlaceTreeBuilder::windowEnd(event, pollSeconds);
        if (end <= windowsFrom) continue;
        std::optional<Feeds>& into = end <= through ? settling : open;
        if (!into) into = feeds();
        into->attention.add(event, payloads);
        into->websites.add(event, payloads);
    }
    if (settling) {
        attention_.merge(settling->attention.finish());
        websites_.merge(settling->websites.finish());
        // Kept in the rows' order, as the next build meets them.
        std::vector<Event> settled;
        size_t next = 0;
        for (const Event& event : events) {
            if (event.kind != EventKind::window) continue;
            const int64_t end = PlaceTreeBuilder::windowEnd(event, pollSeconds);
            if (end <= windowsFrom) settled.push_back(std::move(windows_[next++]));
            else if (end <= through) settled.push_back(event);
        }
        windows_ = std::move(settled);
    }

    const PlaceTreeBuilder::Range reached{range.start, cutoff};
    PlaceTreeBuilder::addAgents(agents_, work_, labels_, present, reached, now, range.start, range.end, [&](size_t i) {
        const int64_t end = settledEnd(work_[i]);
        return agentsFrom < end && end <= through;
    });

    DayPlacesBuilder::Trees trees;
    trees.attention = attention_;
    trees.websites = websites_;
    trees.agents = agents_;
    if (open) {
        trees.attention.merge(open->attention.finish());
        trees.websites.merge(open->websites.finish());
    }
    PlaceTreeBuilder::addAgents(trees.agents, work_, labels_, present, reached, now, range.start, range.end,
                                [&](size_t i) { return settledEnd(work_[i]) > through; });
    return trees;
}

size_t DayPlacesSettled::approximateBytes() const {
    size_t bytes = present_.capacity() * sizeof(ActiveSpan) + windows_.capacity() * sizeof(Event) +
                   work_.capacity() * sizeof(AgentWork) + heapBytes(labels_);
    for (const Event& event : windows_) bytes += heapBytes(event.source) + heapBytes(event.key) + heapBytes(event.payload);
    for (const AgentWork& interval : work_)
        bytes += heapBytes(interval.tool) + heapBytes(interval.workdir) + heapBytes(interval.sessionID);
    for (const PlaceTree* tree : {&attention_, &websites_, &agents_}) bytes += tree->approximateBytes();
    return bytes;
}

// MARK: presence and coverage

PresenceState DayPlacesBuilder::state(const std::optional<std::string>& reason) {
    if (!reason) return PresenceState::idle;
    if (*reason == "screen_locked") return PresenceState::locked;
    if (*reason == "will_sleep") return PresenceState::asleep;
    return PresenceState::idle;
}

std::vector<DayPlaces::Span> DayPlacesBuilder::presence(const std::vector<Event>& events,
                                                        const std::vector<ActiveSpan>& spans,
                                                        LocalDay::Range dayRange) {
    std::vector<const Event*> sessions;
    for (const Event& event : events)
        if (event.kind == EventKind::session) sessions.push_back(&event);
    std::stable_sort(sessions.begin(), sessions.end(), [](const Event* a, const Event* b) {
        if (a->ts != b->ts) return a->ts < b->ts;
        return a->id.value_or(0) < b->id.value_or(0);
    });
    std::map<int64_t, std::string> endReasons;
    for (const Event* event : sessions) {
        if (event->key != "active_end") continue;
        // A payload that does not read takes back what an earlier end in the same second said.
        if (std::optional<SessionPayload> payload = event->decodePayload<SessionPayload>()) {
            endReasons[event->ts] = payload->reason;
        } else {
            endReasons.erase(event->ts);
        }
    }

    std::vector<ActiveSpan> ordered = spans;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ActiveSpan& a, const ActiveSpan& b) { return a.start < b.start; });
    std::vector<DayPlaces::Span> result;
    auto gap = [&](int64_t from, int64_t to) {
        auto found = endReasons.find(from);
        std::optional<std::string> reason;
        if (found != endReasons.end()) reason = found->second;
        result.emplace_back(from, to, state(reason), std::move(reason));
    };
    int64_t cursor = dayRange.start;
    for (const ActiveSpan& span : ordered) {
        if (cursor < span.start) gap(cursor, span.start);
        result.emplace_back(span.start, span.end, PresenceState::active, std::nullopt);
        cursor = std::max(cursor, span.end);
    }
    if (cursor < dayRange.end) gap(cursor, dayRange.end);
    std::erase_if(result, [](const DayPlaces::Span& span) { return span.end - span.start <= 0; });
    return result;
}

int64_t DayPlacesBuilder::agentCoverage(const std::vector<AgentWork>& work, LocalDay::Range range, int64_t now) {
    std::vector<std::pair<int64_t, int64_t>> pieces;
    for (const AgentWork& interval : work) {
        const int64_t start = std::max(interval.startTs, range.start);
        int64_t end = interval.endTs ? *interval.endTs : std::min(interval.lastTs + PlaceTreeBuilder::openWorkSeconds, now);
        end = std::min(end, range.end);
        if (start < end) pieces.emplace_back(start, end);
    }
    if (pieces.empty()) return 0;
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int64_t covered = 0;
    int64_t stretchStart = pieces.front().first, stretchEnd = pieces.front().second;
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].first > stretchEnd) {
            covered += stretchEnd - stretchStart;
            stretchStart = pieces[i].first;
            stretchEnd = pieces[i].second;
        } else {
            stretchEnd = std::max(stretchEnd, pieces[i].second);
        }
    }
    return covered + (stretchEnd - stretchStart);
}

}  // namespace morrowlake
