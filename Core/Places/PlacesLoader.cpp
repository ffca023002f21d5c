#include "Core/Places/PlacesLoader.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Places/DayPlacesStore.hpp"

namespace morrowlake {

namespace {

PlacesRange emptyRange(PlaceTreeKind kind, std::string_view firstDay, std::string_view lastDay) {
    PlacesRange range;
    range.kind = kind;
    range.firstDay = std::string(firstDay);
    range.lastDay = std::string(lastDay);
    range.places.kind = kind;
    return range;
}

}  // namespace

PlacesLoaderError PlacesLoaderError::rangeTooLong(std::string_view firstDay, std::string_view lastDay, int64_t days) {
    return PlacesLoaderError(Kind::rangeTooLong, "The range " + std::string(firstDay) + " to " + std::string(lastDay) +
                                                     " spans " + std::to_string(days) + " days; places are read for at most " +
                                                     std::to_string(PlacesLoader::maximumRangeDays) + " days at a time.");
}

PlacesLoader::PlacesLoader(std::shared_ptr<EventStore> eventStore, std::shared_ptr<ChangeStore> changeStore,
                           std::shared_ptr<AgentWorkStore> agentWork, std::shared_ptr<DayPlacesStore> dayPlaces,
                           std::shared_ptr<const Clock> clock, Calendar calendar,
                           PlaceRollup::Configuration configuration, RootAvailability availableRoots,
                           DayPlacesBuilder::Services services, Mixing mixing,
                           std::shared_ptr<DerivedPlaces> derived)
    : eventStore_(std::move(eventStore)),
      changeStore_(std::move(changeStore)),
      agentWork_(std::move(agentWork)),
      dayPlaces_(std::move(dayPlaces)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      configuration_(configuration),
      availableRoots_(std::move(availableRoots)),
      services_(std::move(services)),
      mixing_(mixing),
      derived_(std::move(derived)),
      locale_(services_.locale.value_or(Locale::current())) {
    if (!eventStore_ || !changeStore_ || !agentWork_ || !dayPlaces_ || !clock_) {
        throw std::invalid_argument("PlacesLoader needs its stores and clock");
    }
    // The stores read a day key in their own calendar; another one here would read other days.
    if (eventStore_->calendar() != calendar_ || changeStore_->calendar() != calendar_ ||
        agentWork_->calendar() != calendar_) {
        throw std::invalid_argument("PlacesLoader needs stores that count days in its own calendar");
    }
}

std::vector<std::string> PlacesLoader::dayKeys(std::string_view firstDay, std::string_view lastDay,
                                               const Calendar& calendar) {
    if (!LocalDay::strictRange(firstDay, calendar) || !LocalDay::strictRange(lastDay, calendar)) return {};
    const std::optional<int> count = LocalDay::dayCount(firstDay, lastDay, calendar);
    const std::optional<Instant> start = LocalDay::date(firstDay, calendar);
    if (!count || *count < 0 || !start) return {};
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(*count) + 1);
    for (int i = 0; i <= *count; ++i) {
        if (std::optional<Instant> moved = calendar.adding(Calendar::Field::day, i, *start)) {
            keys.push_back(LocalDay::dayKey(*moved, calendar));
        }
    }
    return keys;
}

PlacesRange PlacesLoader::range(PlaceTreeKind kind, std::string_view firstDay, std::string_view lastDay,
                                const RolledPlaces::PathSet& previous) {
    return std::move(ranges({kind}, firstDay, lastDay, previous).front());
}

std::vector<PlacesRange> PlacesLoader::ranges(const std::vector<PlaceTreeKind>& kinds, std::string_view firstDay,
                                              std::string_view lastDay, const RolledPlaces::PathSet& previous) {
    std::vector<PlacesRange> results;
    auto empty = [&] {
        for (PlaceTreeKind kind : kinds) results.push_back(emptyRange(kind, firstDay, lastDay));
        return results;
    };
    if (!LocalDay::strictRange(firstDay, calendar_) || !LocalDay::strictRange(lastDay, calendar_)) return empty();
    const std::optional<int> count = LocalDay::dayCount(firstDay, lastDay, calendar_);
    if (count && *count + int64_t{1} > maximumRangeDays) throw PlacesLoaderError::rangeTooLong(firstDay, lastDay, *count + int64_t{1});
    const std::vector<std::string> days = dayKeys(firstDay, lastDay, calendar_);
    if (days.empty()) return empty();

    // Read once for every kind.
    const std::map<std::string, DayPlaces> stored = dayPlaces_->places(firstDay, lastDay);
    std::optional<CurrentRows> rows;
    if (mixing_ == Mixing::currentRecords && (!stored.empty() || derived_)) {
        rows = eventStore_->database()->read(
            [&](Connection& db) { return currentRows(db, days, calendar_, availableRoots_); });
        // A finished day derived once stands for its day as a current record would.
        const bool derives = derived_ && std::any_of(days.begin(), days.end(), [&](const std::string& day) {
            return derivable(day, *rows);
        });
        if (!derives && std::none_of(stored.begin(), stored.end(),
                                     [&](const auto& entry) { return isCurrent(entry.second, entry.first, *rows); })) {
            rows.reset();
        }
    }
    std::optional<bool> covers;
    for (PlaceTreeKind kind : kinds) {
        if (rows) {
            results.push_back(mixed(kind, firstDay, lastDay, days, stored, *rows, previous));
            continue;
        }
        if (!covers) covers = rawWindowCovers(days, stored);
        results.push_back(rolled(kind, firstDay, lastDay, days, stored, *covers, previous));
    }
    return results;
}

PlacesRange PlacesLoader::rolled(PlaceTreeKind kind, std::string_view firstDay, std::string_view lastDay,
                                 const std::vector<std::string>& days, const std::map<std::string, DayPlaces>& stored,
                                 bool covers, const RolledPlaces::PathSet& previous) {
    PlacesRange result = emptyRange(kind, firstDay, lastDay);
    if (covers || stored.empty()) {
        std::optional<PlaceTree> raw = rawTree(kind, days);
        if (raw && !raw->isEmpty()) {
            PlaceRollup::Explanation rolled = PlaceRollup::walk(*raw, configuration_, previous, locale_);
            result.places = std::move(rolled.places);
            result.decisions = std::move(rolled.decisions);
            result.fromRawRows = true;
            return result;
        }
    }

    PlaceTree merged(kind);
    for (const std::string& day : days) {
        auto record = stored.find(day);
        if (record == stored.end()) {
            result.missingDays.push_back(day);
        } else {
            merge(record->second.tree(kind), merged);
        }
    }
    PlaceRollup::Explanation rolled = PlaceRollup::walk(merged, configuration_, previous, locale_);
    result.places = std::move(rolled.places);
    result.decisions = std::move(rolled.decisions);
    return result;
}

PlacesLoader::CurrentRows PlacesLoader::currentRows(Connection& db, const std::vector<std::string>& days,
                                                    const Calendar& calendar, const RootAvailability& availableRoots) {
    CurrentRows rows;
    if (days.empty()) return rows;
    rows.versions = DayVersions::read(db, days, calendar);
    rows.agents = DayVersions::agentFingerprints(db, days, calendar);
    for (const auto& [key, version] : rows.versions) {
        if (version.statistics().events > 0) rows.fingerprints[key] = version.statistics();
    }
    for (const auto& [key, print] : rows.agents) rows.fingerprints[key].merge(print);
    const RootAvailability live = RootAvailability::live();
    for (const std::string& root : ChangeStore::roots(db)) {
        if (!availableRoots.includes(root)) rows.unavailableRoots.insert(root);
        if (!availableRoots.includes(root) || !live.includes(root)) rows.rootsCount = false;
    }
    return rows;
}

bool PlacesLoader::isCurrent(const DayPlaces& record, const std::string& dayKey, const CurrentRows& rows) {
    if (!rows.rootsCount || record.schema != DayPlaces::currentSchema || !record.fingerprint) return false;
    auto found = rows.fingerprints.find(dayKey);
    return found != rows.fingerprints.end() && *record.fingerprint == found->second;
}

PlacesRange PlacesLoader::mixed(PlaceTreeKind kind, std::string_view firstDay, std::string_view lastDay,
                                const std::vector<std::string>& days, const std::map<std::string, DayPlaces>& stored,
                                const CurrentRows& rows, const RolledPlaces::PathSet& previous) {
    const std::string today = LocalDay::dayKey(clock_->now(), calendar_);
    const std::string yesterday = LocalDay::dayKey(-1, today, calendar_).value_or(today);

    PlacesRange result = emptyRange(kind, firstDay, lastDay);
    std::vector<std::vector<std::string>> runs;  // consecutive days rolled from their rows
    std::vector<const DayPlaces*> records;
    for (size_t i = 0; i < days.size(); ++i) {
        const std::string& day = days[i];
        auto record = stored.find(day);
        auto print = rows.fingerprints.find(day);
        const bool hasRows = print != rows.fingerprints.end();
        auto version = rows.versions.find(day);
        const bool onlyAgents = hasRows && (version == rows.versions.end() || version->second.statistics().events == 0);
        // A record stands for its day when current, when the day's rows are gone, and, as the
        // day places job keeps it, for an older day whose agent work outlived its other rows.
        if (record != stored.end() &&
            (!hasRows || isCurrent(record->second, day, rows) || (onlyAgents && day < yesterday))) {
            records.push_back(&record->second);
        } else if (!hasRows) {
            result.missingDays.push_back(day);
        } else {
            if (runs.empty() || runs.back().back() != days[i - 1]) runs.emplace_back();
            runs.back().push_back(day);
        }
    }
    // A finished day the rows must give: what was derived of it once, kept for the process.
    std::vector<DayPlaces> derivedRecords;
    if (derived_ && !runs.empty()) {
        const std::optional<int64_t> beat = heartbeat();
        std::vector<std::vector<std::string>> rawRuns;
        for (const std::vector<std::string>& run : runs) {
            rawRuns.emplace_back();
            for (const std::string& day : run) {
                if (std::optional<DayPlaces> record = derivedDay(day, rows, beat)) {
                    derivedRecords.push_back(std::move(*record));
                    if (!rawRuns.back().empty()) rawRuns.emplace_back();
                } else {
                    rawRuns.back().push_back(day);
                }
            }
        }
        std::erase_if(rawRuns, [](const std::vector<std::string>& run) { return run.empty(); });
        runs = std::move(rawRuns);
    }
    PlaceTree merged(kind);
    for (const std::vector<std::string>& run : runs) {
        if (std::optional<PlaceTree> raw = rawTree(kind, run)) merged.merge(*raw);
    }
    for (const DayPlaces* record : records) merge(record->tree(kind), merged);
    for (const DayPlaces& record : derivedRecords) merge(record.tree(kind), merged);
    PlaceRollup::Explanation rolled = PlaceRollup::walk(merged, configuration_, previous, locale_);
    result.places = std::move(rolled.places);
    result.decisions = std::move(rolled.decisions);
    return result;
}

bool PlacesLoader::rawWindowCovers(const std::vector<std::string>& days, const std::map<std::string, DayPlaces>& stored) {
    const std::optional<LocalDay::Range> first = LocalDay::strictRange(days.front(), calendar_);
    if (!first) return false;
    std::optional<int64_t> earliest;
    auto consider = [&](std::optional<int64_t> value) {
        if (value) earliest = earliest ? std::min(*earliest, *value) : *value;
    };
    const std::optional<Instant> firstEvent = eventStore_->firstEventDate();
    consider(firstEvent ? std::optional<int64_t>(unixSeconds(*firstEvent)) : std::nullopt);
    consider(changeStore_->earliestBucket());
    consider(agentWork_->earliestStart());
    if (!earliest) return false;
    if (first->start < *earliest) {
        const std::string earliestDay = LocalDay::dayKey(Instant(std::chrono::seconds(*earliest)), calendar_);
        if (!stored.empty() && stored.begin()->first < earliestDay) return false;
    }
    if (stored.empty()) return true;

    // A day kept longer (an agent interval, a root on an unplugged volume) must not hide the
    // purged days after it: every stored day needs raw rows of its own.
    const std::string& firstDay = days.front();
    const std::string& lastDay = days.back();
    std::set<std::string> withRows;
    for (std::string& key : eventStore_->dayKeysWithAnyEvents(firstDay, lastDay)) withRows.insert(std::move(key));
    for (std::string& key : changeStore_->dayKeysWithChanges(firstDay, lastDay)) withRows.insert(std::move(key));
    withRows.merge(agentWork_->dayKeysWithWork(firstDay, lastDay));
    // A record with no place rows (presence alone, as today's just after midnight) hides nothing.
    return std::all_of(stored.begin(), stored.end(),
                       [&](const auto& entry) { return entry.second.treesEmpty() || withRows.contains(entry.first); });
}

std::optional<PlaceTree> PlacesLoader::rawTree(PlaceTreeKind kind, const std::vector<std::string>& days) {
    switch (kind.value) {
    case PlaceTreeKind::changes: return rawChanges(days);
    case PlaceTreeKind::attention: return rawAttention(days, false);
    case PlaceTreeKind::websites: return rawAttention(days, true);
    case PlaceTreeKind::agents: return rawAgents(days);
    }
    return std::nullopt;
}

std::optional<int64_t> PlacesLoader::heartbeat() {
    try {
        return eventStore_->sessionHeartbeat();
    } catch (...) {
        Log::store().failure("Heartbeat read failed; places go without it", std::current_exception());
        return std::nullopt;
    }
}

std::vector<PlaceTreeBuilder::Span> PlacesLoader::rangeSpans(const std::vector<std::string>& days) {
    const std::optional<LocalDay::Range> span = LocalDay::strictRange(days.front(), days.back(), calendar_);
    if (!span) return {};
    // Session rows are few; the range's spans need all of them at once.
    std::vector<Event> sessions;
    for (const std::string& day : days) {
        std::vector<Event> rows = eventStore_->events(day, EventKind::session);
        sessions.insert(sessions.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    const std::optional<int64_t> beat = heartbeat();
    std::vector<PlaceTreeBuilder::Span> spans;
    for (const ActiveSpan& active : DayStatsBuilder::spans(sessions, *span, unixSeconds(clock_->now()), beat)) {
        spans.push_back({active.start, active.end});
    }
    return spans;
}

std::optional<PlaceTree> PlacesLoader::rawChanges(const std::vector<std::string>& days) {
    // Labels compare every root with every other, so the roots come first; the rows then
    // come a day at a time, change rows before old file events as one whole read has them.
    std::vector<std::string> roots = changeStore_->roots(days.front(), days.back());
    bool hasLegacy = false;
    for (const std::string& day : days) {
        for (const ChangeRow& row : PlaceTreeBuilder::ChangesFeed::legacyRows(eventStore_->events(day, EventKind::file))) {
            roots.push_back(row.root);
            hasLegacy = true;
        }
    }
    if (roots.empty()) return std::nullopt;
    PlaceTreeBuilder::ChangesFeed feed(roots, std::nullopt, std::nullopt, availableRoots_, services_.mapper(),
                                       services_.boundaries(), services_.mounts);
    for (const std::string& day : days) feed.add(changeStore_->changes(day));
    if (hasLegacy) {
        for (const std::string& day : days) feed.addLegacy(eventStore_->events(day, EventKind::file));
    }
    return feed.finish();
}

std::optional<PlaceTree> PlacesLoader::rawAttention(const std::vector<std::string>& days, bool websites) {
    PlaceTreeBuilder::AttentionFeed feed(rangeSpans(days), pollSeconds, std::nullopt, std::nullopt, websites,
                                         services_.mounts);
    for (const std::string& day : days) feed.add(eventStore_->events(day, EventKind::window));
    if (!feed.hasWindows()) return std::nullopt;
    return feed.finish();
}

std::optional<PlaceTree> PlacesLoader::rawAgents(const std::vector<std::string>& days) {
    const std::vector<AgentWork> work = agentWork_->work(days.front(), days.back());
    if (work.empty()) return std::nullopt;
    std::optional<PlaceTreeBuilder::Range> range;
    if (std::optional<LocalDay::Range> span = LocalDay::strictRange(days.front(), days.back(), calendar_)) {
        range = PlaceTreeBuilder::Range{span->start, span->end};
    }
    return PlaceTreeBuilder::agents(work, rangeSpans(days), range, unixSeconds(clock_->now()), std::nullopt,
                                    std::nullopt, services_.mapper(), services_.mounts);
}

std::optional<DayPlaces> PlacesLoader::day(std::string_view dayKey) {
    if (!LocalDay::strictRange(dayKey, calendar_)) return std::nullopt;
    if (std::optional<DayPlaces> record = dayPlaces_->places(dayKey)) return record;
    const std::optional<int64_t> beat = heartbeat();
    if (derived_) {
        const std::string key(dayKey);
        const CurrentRows rows =
            eventStore_->database()->read([&](Connection& db) { return currentRows(db, {key}, calendar_, availableRoots_); });
        if (std::optional<DayPlaces> record = derivedDay(key, rows, beat)) return record;
    }
    return build(dayKey, beat);
}

std::optional<DayPlaces> PlacesLoader::build(std::string_view dayKey, std::optional<int64_t> heartbeat) {
    const std::vector<Event> events = eventStore_->events(dayKey);
    const std::vector<ChangeRow> changes = changeStore_->changes(dayKey);
    const std::vector<AgentWork> work = agentWork_->work(dayKey);
    if (events.empty() && changes.empty() && work.empty()) return std::nullopt;
    // Without the heartbeat today's open span would end a minute after it began.
    return DayPlacesBuilder::build(dayKey, events, changes, work, clock_->now(), configuration_, std::nullopt,
                                   pollSeconds, calendar_, availableRoots_, heartbeat, services_);
}

bool PlacesLoader::derivable(const std::string& dayKey, const CurrentRows& rows) const {
    // Where a root does not count as it would for a stored record, the rows are rolled as before.
    if (!rows.rootsCount || !rows.fingerprints.contains(dayKey)) return false;
    const std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    // Until its presence can no longer be live, a finished day still moves with now.
    return range && unixSeconds(clock_->now()) >= range->end + OpenSpan::staleAfterSeconds;
}

std::optional<DayPlaces> PlacesLoader::derivedDay(const std::string& dayKey, const CurrentRows& rows,
                                                  std::optional<int64_t> heartbeat) {
    if (!derived_ || !derivable(dayKey, rows)) return std::nullopt;
    const std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return std::nullopt;
    auto version = rows.versions.find(dayKey);
    auto agents = rows.agents.find(dayKey);
    // The key ActivityDayRecord::finished gives the same day, so that every reader shares it.
    const DerivedDayKey key{version == rows.versions.end() ? DayVersion{} : version->second,
                               heartbeat ? std::optional<int64_t>(std::min(*heartbeat, range->end)) : std::nullopt,
                               agents == rows.agents.end() ? DayFingerprint{} : agents->second, rows.unavailableRoots};
    if (std::optional<DayPlaces> kept = derived_->places(dayKey, key)) return kept;
    std::optional<DayPlaces> built = build(dayKey, heartbeat);
    if (built) derived_->keepPlaces(dayKey, key, *built);
    return built;
}

void PlacesLoader::merge(const DayPlaces::Tree& stored, PlaceTree& tree) {
    using Kind = DayPlaces::Place::Kind;
    for (const DayPlaces::Place& row : stored.places) {
        const double here = static_cast<double>(row.here), away = static_cast<double>(row.away),
                     agent = static_cast<double>(row.agent);
        const double agentAway = std::max(0.0, std::min(agent, away));
        if (here + away <= 0) continue;
        switch (row.kind) {
        case Kind::other:
            tree.add({foldedLeaf}, PlaceWeight(here, away, agent, agentAway), std::nullopt, 0.0);
            continue;
        case Kind::background:
            tree.add({backgroundLeaf}, PlaceWeight(0, here + away, 0, 0), std::nullopt, 0.0);
            continue;
        case Kind::place:
        case Kind::cluster:
        case Kind::nodeOther: break;
        }
        std::vector<std::string> path = row.path.empty() ? std::vector<std::string>{row.label} : row.path;
        const PlaceWeight weight(here, away, agent, agentAway);
        if (row.kind == Kind::nodeOther) {
            std::vector<std::string> below = path;
            below.emplace_back(foldedLeaf);
            tree.add(below, weight, std::nullopt, 0.0, row.flags);
        } else {
            std::optional<double> rank;
            // Raw flood rows rank by a square root; stored ones must not outweigh real work.
            if (tree.kind() == PlaceTreeKind::changes &&
                (row.flags.contains(ChangeFlags::flood) || row.flags.contains(ChangeFlags::bulkCopy))) {
                rank = std::min(std::sqrt(here + agentAway), 100.0);
            }
            tree.add(path, weight, std::nullopt, rank, row.flags);
        }
        if (row.boundary >= 1 && row.boundary < static_cast<int64_t>(path.size())) {
            tree.markBoundary(std::vector<std::string>(path.begin(), path.begin() + row.boundary + 1));
        }
    }
}

}  // namespace morrowlake
