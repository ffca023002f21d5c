#include "Core/Days/DayVersions.hpp"

#include <algorithm>
#include <limits>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace {

constexpr int64_t slotSeconds = DayVersionsSchema::slotSeconds;

constexpr const char* slotsSQL =
    "SELECT slot, row_count, samples, hidden, max_ts, max_end, max_id FROM day_versions\n"
    "WHERE source = ? AND slot >= ? AND slot < ? ORDER BY slot";

int64_t floorDiv(int64_t value, int64_t by) {
    const int64_t quotient = value / by;
    return (value % by != 0 && value < 0) ? quotient - 1 : quotient;
}

// One slot's or one stretch's counters, as the table or the rows give them.
struct Counts {
    int64_t rows = 0;
    int64_t samples = 0;
    int64_t hidden = 0;
    std::optional<int64_t> latest;
    std::optional<int64_t> end;
    std::optional<int64_t> id;
    int64_t checksum = 0;  // agent work only

    static Counts of(const Row& row, int first) {
        const size_t sum = static_cast<size_t>(first) + 6;
        return Counts{row.optional<int64_t>(first).value_or(0),
                      row.optional<int64_t>(first + 1).value_or(0),
                      row.optional<int64_t>(first + 2).value_or(0),
                      row.optional<int64_t>(first + 3),
                      row.optional<int64_t>(first + 4),
                      row.optional<int64_t>(first + 5),
                      row.size() > sum ? row.optional<int64_t>(sum).value_or(0) : 0};
    }
    bool complete() const { return latest && end && id; }
    // None when a counter is not a number: the first row of a slot whose samples were text
    // leaves that text in the slot.
    static std::optional<Counts> read(const Row& row, int first) {
        try {
            return of(row, first);
        } catch (const DatabaseError&) {
            return std::nullopt;
        }
    }
};

// The rows' own counters over [from, to).
Counts counted(Connection& db, const DayVersionsSchema::Source& source, int64_t from, int64_t to) {
    std::optional<Row> row = db.row(DayVersionsSchema::countSQL(source), {from, to});
    return row ? Counts::of(*row, 0) : Counts{};
}

void add(DayFingerprint& print, int64_t& maxID, const Counts& counts) {
    if (counts.rows <= 0) return;
    print.events += counts.rows;
    print.samples += counts.samples;
    print.hidden += counts.hidden;
    print.maxTs = std::max(print.maxTs, counts.latest.value_or(0));
    maxID = std::max(maxID, counts.id.value_or(0));
}

// A slot's agent work counters, stored or counted, with those counted from its rows added.
void merge(Counts& into, const Counts& more) {
    if (more.rows <= 0) return;
    into.rows += more.rows;
    into.samples += more.samples;
    into.hidden += more.hidden;
    into.checksum += more.checksum;
    for (auto [field, value] : {std::pair{&into.latest, more.latest}, {&into.end, more.end}, {&into.id, more.id}})
        if (value) *field = std::max(field->value_or(*value), *value);
}

// The agent work slots that start before ?2 and, stored, start at ?3 or later or may reach ?4.
constexpr const char* agentSlotsSQL =
    "SELECT slot, row_count, samples, hidden, max_ts, max_end, max_id, checksum FROM day_versions\n"
    "WHERE source = ?1 AND slot < ?2 AND (slot >= ?3 OR typeof(max_end) <> 'integer'\n"
    "    OR max_end + CASE WHEN hidden = 0 THEN 0 ELSE ?5 END > ?4)\n"
    "ORDER BY slot";

// The agent work rows from ?1 to ?2 (by their start) counted slot by slot, straight from the rows.
const std::string& agentRowSlotsSQL() {
    static const std::string text = [] {
        const DayVersionsSchema::Source& s = DayVersionsSchema::agentWork();
        return "SELECT " + s.slot("r") + ", COUNT(*), COALESCE(SUM(" + s.samples("r") + "), 0), COALESCE(SUM(" +
               s.hidden("r") + "), 0), MAX(" + s.latest("r") + "), MAX(" + s.end("r") + "), MAX(r.id), COALESCE(SUM(" +
               s.checksum("r") + "), 0)\nFROM " +
               s.table + " AS r WHERE r." + s.time + " >= ?1 AND r." + s.time + " < ?2 GROUP BY 1";
    }();
    return text;
}

// The agent work slots that start before `to` and either start at `from` or later or may reach
// past `reach` (an open interval until `openReach` after its end), as stored, or counted from
// their rows where the counters cannot tell.
std::map<int64_t, Counts> agentSlots(Connection& db, int64_t from, int64_t to, int64_t reach, int64_t openReach) {
    const DayVersionsSchema::Source& source = DayVersionsSchema::agentWork();
    // Counters without the checksum (a database before its migration) count as none.
    const int64_t sealed = DayVersionsSchema::hasChecksum(db)
                               ? DayVersionsSchema::sealedUntil(db).value_or(std::numeric_limits<int64_t>::min())
                               : std::numeric_limits<int64_t>::min();
    std::map<int64_t, Counts> slots;
    if (sealed != std::numeric_limits<int64_t>::min()) {
        // Slots before the range count only where their intervals may reach into it.
        db.forEach(agentSlotsSQL,
                   {source.name, floorDiv(std::min(to, sealed) + slotSeconds - 1, slotSeconds),
                    floorDiv(from, slotSeconds), reach, openReach},
                   [&](const Row& row) {
                       const int64_t start = row.get<int64_t>(0) * slotSeconds;
                       std::optional<Counts> stored = Counts::read(row, 1);
                       // The rows after the seal are counted below.
                       merge(slots[row.get<int64_t>(0)],
                             stored && (stored->rows <= 0 || stored->complete())
                                 ? *stored
                                 : counted(db, source, start, std::min(start + slotSeconds, sealed)));
                   });
    }
    // Rows after the seal (every row before the migration) have no counters yet.
    if (to > sealed) {
        db.forEach(agentRowSlotsSQL(), {sealed, to}, [&](const Row& row) {
            if (std::optional<Counts> counts = Counts::read(row, 1)) merge(slots[row.get<int64_t>(0)], *counts);
        });
    }
    return slots;
}

// The intervals of one quarter hour, for the days they reach one by one.
constexpr const char* agentRowsOfSlotSQL =
    "SELECT start_ts, end_ts, last_ts, prompts, id FROM agent_work WHERE start_ts >= ? AND start_ts < ?";

struct Bounds {
    std::string key;
    int64_t start = 0;
    int64_t end = 0;
    bool aligned() const { return start % slotSeconds == 0 && end % slotSeconds == 0; }
};

// The days' bounds, earliest first; keys that are not days are left out.
std::vector<Bounds> boundsOf(const std::vector<std::string>& dayKeys, const Calendar& calendar) {
    std::vector<Bounds> days;
    for (const std::string& key : dayKeys) {
        if (std::optional<LocalDay::Range> range = LocalDay::strictRange(key, calendar)) {
            days.push_back({key, range->start, range->end});
        }
    }
    std::sort(days.begin(), days.end(), [](const Bounds& a, const Bounds& b) { return a.start < b.start; });
    return days;
}

}  // namespace

DayFingerprint DayVersion::statistics() const {
    DayFingerprint print = activity;
    print.merge(changes);
    return print;
}

std::map<std::string, DayVersion> DayVersions::read(Connection& db, const std::vector<std::string>& dayKeys,
                                                    const Calendar& calendar) {
    const std::vector<Bounds> days = boundsOf(dayKeys, calendar);
    std::map<std::string, DayVersion> result;
    if (days.empty()) return result;

    struct Part {
        const DayVersionsSchema::Source& source;
        DayFingerprint DayVersion::*print;
        int64_t DayVersion::*id;
    };
    const Part parts[] = {{DayVersionsSchema::activity(), &DayVersion::activity, &DayVersion::activityID},
                          {DayVersionsSchema::context(), &DayVersion::context, &DayVersion::contextID},
                          {DayVersionsSchema::changes(), &DayVersion::changes, &DayVersion::changesID}};
    // Rows after the seal have no counters yet (a database before the migration has none).
    const int64_t sealed = DayVersionsSchema::sealedUntil(db).value_or(std::numeric_limits<int64_t>::min());
    for (const Part& part : parts) {
        for (const Bounds& day : days) {
            DayVersion& version = result[day.key];
            // A day off the quarter hours (a zone with such an offset) is counted from its rows.
            if (!day.aligned() || day.start >= sealed) {
                add(version.*part.print, version.*part.id, counted(db, part.source, day.start, day.end));
            } else if (day.end > sealed) {
                add(version.*part.print, version.*part.id, counted(db, part.source, sealed, day.end));
            }
        }
        if (days.front().start >= sealed) continue;
        db.forEach(slotsSQL,
                   {part.source.name, floorDiv(days.front().start, slotSeconds),
                    floorDiv(std::min(days.back().end, sealed) + slotSeconds - 1, slotSeconds)},
                   [&](const Row& row) {
                       const int64_t slot = row.get<int64_t>(0);
                       const int64_t start = slot * slotSeconds;
                       auto day = std::upper_bound(days.begin(), days.end(), start,
                                                   [](int64_t value, const Bounds& d) { return value < d.end; });
                       if (day == days.end() || !day->aligned() || start < day->start || start >= sealed) return;
                       std::optional<Counts> stored = Counts::read(row, 1);
                       // A greatest value a delete may have lowered, or a counter that is no
                       // number, is read from the slot's rows.
                       const Counts counts = stored && (stored->rows <= 0 || stored->complete())
                                                 ? *stored
                                                 : counted(db, part.source, start, start + slotSeconds);
                       DayVersion& version = result[day->key];
                       add(version.*part.print, version.*part.id, counts);
                   });
    }
    for (auto it = result.begin(); it != result.end();) {
        const DayVersion& version = it->second;
        it = version.hasEvents() || version.hasChanges() ? std::next(it) : result.erase(it);
    }
    return result;
}

std::map<std::string, uint64_t> DayVersions::agentWork(Connection& db, const std::vector<std::string>& dayKeys,
                                                       const Calendar& calendar, int64_t openReach) {
    const std::vector<Bounds> days = boundsOf(dayKeys, calendar);
    std::map<std::string, uint64_t> result;
    if (days.empty()) return result;
    const std::map<int64_t, Counts> slots = agentSlots(db, days.front().start, days.back().end, days.front().start, openReach);

    std::map<std::string, size_t> seeds;
    for (const auto& [slot, counts] : slots) {
        if (counts.rows <= 0) continue;
        const int64_t start = slot * slotSeconds;
        const int64_t end = counts.end.value_or(start);
        const int64_t reach = counts.hidden == 0 ? end
                              : end > std::numeric_limits<int64_t>::max() - openReach
                                  ? std::numeric_limits<int64_t>::max()
                                  : end + openReach;
        const int64_t until = std::max(start + slotSeconds, reach);
        size_t print = std::hash<int64_t>()(slot);
        for (int64_t value : {counts.rows, counts.samples, counts.hidden, counts.latest.value_or(-1),
                              counts.end.value_or(-1), counts.id.value_or(-1), counts.checksum})
            print = hashCombine(print, std::hash<int64_t>()(value));
        auto day = std::upper_bound(days.begin(), days.end(), start,
                                    [](int64_t value, const Bounds& d) { return value < d.end; });
        for (; day != days.end() && day->start < until; ++day) {
            auto [seed, added] = seeds.try_emplace(day->key, 0);
            seed->second = hashCombine(seed->second, print);
        }
    }
    for (const auto& [key, seed] : seeds) result.emplace(key, static_cast<uint64_t>(seed));
    return result;
}

std::map<std::string, DayFingerprint> DayVersions::agentFingerprints(Connection& db,
                                                                     const std::vector<std::string>& dayKeys,
                                                                     const Calendar& calendar) {
    const std::vector<Bounds> days = boundsOf(dayKeys, calendar);
    std::map<std::string, DayFingerprint> result;
    if (days.empty()) return result;
    // Intervals from `start` to `top` counted on every day between.
    auto count = [&](int64_t start, int64_t top, const Counts& counts) {
        auto day = std::upper_bound(days.begin(), days.end(), start,
                                    [](int64_t value, const Bounds& d) { return value < d.end; });
        for (; day != days.end() && day->start <= top; ++day) {
            DayFingerprint& print = result[day->key];
            print.events += counts.rows;
            print.samples += counts.samples;
            print.hidden += counts.hidden;
            print.checksum += counts.checksum;
            print.maxTs = std::max(print.maxTs, top);
        }
    };
    const int64_t from = days.front().start;
    for (const auto& [slot, counts] : agentSlots(db, from, days.back().end, from - 1, 0)) {
        if (counts.rows <= 0) continue;
        const int64_t start = slot * slotSeconds;
        const int64_t top = std::max(start, counts.latest.value_or(start));
        // A quarter hour whose intervals all end on its own day counts there as a whole.
        auto day = std::upper_bound(days.begin(), days.end(), start,
                                    [](int64_t value, const Bounds& d) { return value < d.end; });
        if (day != days.end() && day->start <= start && start + slotSeconds <= day->end && top < day->end) {
            count(start, top, counts);
            continue;
        }
        // One reaching past its day: its intervals one by one, as few as cross a midnight.
        db.forEach(agentRowsOfSlotSQL, {start, start + slotSeconds}, [&](const Row& row) {
            const int64_t begun = row.get<int64_t>(0);
            const std::optional<int64_t> end = row.optional<int64_t>(1);
            const int64_t finish = end ? *end : row.optional<int64_t>(2).value_or(begun);
            const std::optional<int64_t> prompts = row.optional<int64_t>(3);
            Counts one;
            one.rows = 1;
            one.samples = std::max<int64_t>(prompts.value_or(0), 0);
            one.hidden = end ? 0 : 1;
            one.checksum = DayFingerprint::intervalChecksum(row.get<int64_t>(4), begun, end, row.optional<int64_t>(2), prompts);
            count(begun, std::max(begun, finish), one);
        });
    }
    return result;
}

DayVersions::Totals DayVersions::totals(Connection& db, const DayVersionsSchema::Source& source) {
    Totals totals;
    const std::optional<int64_t> seal = DayVersionsSchema::sealedUntil(db);
    auto keepEarliest = [&](std::optional<int64_t> value) {
        if (value) totals.earliest = std::min(totals.earliest.value_or(*value), *value);
    };
    auto keepEnd = [&](std::optional<int64_t> value) {
        if (value) totals.latestEnd = std::max(totals.latestEnd.value_or(*value), *value);
    };
    const std::string ofRows = std::string(" FROM ") + source.table + " AS r WHERE " + source.member("r") + " AND r." +
                               source.time + " >= ? AND r." + source.time + " < ?";
    if (seal) {
        totals.rows = db.value<int64_t>("SELECT COALESCE(SUM(row_count), 0) FROM day_versions WHERE source = ?",
                                        {source.name})
                          .value_or(0);
        // The first quarter hour holds the earliest row; its rows give the exact moment.
        if (std::optional<int64_t> first = db.value<int64_t>(
                "SELECT MIN(slot) FROM day_versions WHERE source = ? AND row_count > 0", {source.name})) {
            keepEarliest(db.value<int64_t>(std::string("SELECT MIN(r.") + source.time + ")" + ofRows,
                                           {*first * slotSeconds, (*first + 1) * slotSeconds}));
        }
        // Slots whose greatest end is unknown are read from their rows.
        for (const Row& row : db.rows("SELECT slot FROM day_versions WHERE source = ? AND max_end IS NULL AND row_count > 0",
                                      {source.name})) {
            const int64_t slot = row.get<int64_t>(0);
            keepEnd(counted(db, source, slot * slotSeconds, (slot + 1) * slotSeconds).end);
        }
        keepEnd(db.value<int64_t>("SELECT MAX(max_end) FROM day_versions WHERE source = ? AND row_count > 0", {source.name}));
    }
    // The rows after the seal, or every row before the migration.
    const Counts recent = counted(db, source, seal.value_or(std::numeric_limits<int64_t>::min()),
                                  std::numeric_limits<int64_t>::max());
    totals.rows += recent.rows;
    keepEnd(recent.end);
    if (recent.rows > 0) {
        keepEarliest(db.value<int64_t>(std::string("SELECT MIN(r.") + source.time + ")" + ofRows,
                                       {seal.value_or(std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::max()}));
    }
    return totals;
}

}  // namespace morrowlake
