// AccessQueries::overview: scopes, coverage, counts, example places and recent legacy threads.
#include <exception>
#include <utility>

#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

constexpr int threadWindowDays = 14;
constexpr int examplePlacesPerTree = 3;

std::string dayKeyOf(int64_t seconds, const Calendar& calendar) {
    return LocalDay::dayKey(Instant(std::chrono::seconds(seconds)), calendar);
}

std::vector<std::string> overviewNotes(const ExternalAccessSettings& consent) {
    std::vector<std::string> notes{
        "Morrowlake records activity context and does not guess what the work was about: **changes** (files "
        "modified under the watched roots), **attention** (focused apps and projects), **websites** (sites and web "
        "projects, overlapping app time) and **agents** (where Claude Code and Codex worked, and when). Each is a "
        "tree of *places* — a folder, a file, an app, a site, a working directory — and one adaptive rollup picks "
        "which places are worth a row over whatever range you ask for.",
        "Changes and agent-work weights carry a presence split: `here` while the user was at the machine, `away` "
        "while they were not, and `agent` as an overlay over both. Attention and website trees do not compute this "
        "overlay; their agent=0 is not evidence of no agent overlap. Away weight is named only where an agent was "
        "working; away changes with nothing near them are `Background` and never named. `Other` is what was too "
        "small to show. A narrower range with raw data may show more detail; names folded out of stored summaries "
        "cannot be recovered.",
        std::string("Daily statistics and selected place summaries can outlive raw retention. Raw retention defaults to ") +
            "14" + " days and is configurable; consult actual coverage. Capture gaps, exclusions, " +
            "permissions and history clearing can leave missing records. No rows is not proof of no activity.",
        "For “what did I work on this week”: morrowlake_overview → morrowlake_places with range=week → "
        "morrowlake_day_lanes for the busiest days → morrowlake_changes with `under` set to the busiest place's "
        "changes_under. Interpreting what you find is your job; nothing here has done it for you.",
        "The interpretation layer (digests, threads, weekly rollups, Ask) has been removed. Nothing writes those "
        "records any more; morrowlake_list_threads, morrowlake_get_thread and morrowlake_list_weeks read legacy "
        "records only, read-only, and an empty or stale answer says nothing about current activity.",
    };
    const std::vector<AccessScope> withheld = consent.withheldScopes();
    if (!withheld.empty()) {
        std::string note = "Withheld by the user's scope settings: ";
        for (size_t i = 0; i < withheld.size(); ++i) {
            if (i > 0) note += ", ";
            note += AccessScopes::id(withheld[i]);
        }
        note += ". These scopes are not shared; this does not establish whether particular records exist.";
        notes.push_back(std::move(note));
    }
    return notes;
}

}  // namespace

AccessQueries::OverviewSnapshot AccessQueries::overviewSnapshot(const std::string& windowStart) const {
    return database_->read([&](Connection& db) {
        OverviewSnapshot snapshot;
        try {
            snapshot.migrations = DatabaseMigrations::applied(db);
        } catch (...) {
            // The list is a courtesy: the record goes on without it.
            Log::access().failure("Could not read the applied migrations", std::current_exception(), LogLevel::debug);
            snapshot.migrations.clear();
        }
        auto count = [&](const std::string& sql) { return db.value<int64_t>(sql).value_or(0); };
        AccessCounts& counts = snapshot.counts;
        AccessCoverage& coverage = snapshot.coverage;

        for (const Row& row : db.rows("SELECT status, COUNT(*) AS n FROM days GROUP BY status")) {
            const int64_t n = row.optional<int64_t>("n").value_or(0);
            const std::optional<std::string> status = row.optional<std::string>("status");
            counts.days += n;
            if (status == "done") {
                counts.daysDone = n;
            } else if (status == "failed") {
                counts.daysFailed = n;
            } else {
                counts.daysPending += n;
            }
        }
        counts.daysWithStats = count("SELECT COUNT(*) FROM days WHERE stats_json IS NOT NULL");
        coverage.firstDay = db.value<std::string>("SELECT MIN(date) FROM days");
        coverage.lastDay = db.value<std::string>("SELECT MAX(date) FROM days");

        for (const Row& row : db.rows("SELECT status, COUNT(*) AS n FROM threads GROUP BY status")) {
            const int64_t n = row.optional<int64_t>("n").value_or(0);
            const std::optional<std::string> status = row.optional<std::string>("status");
            counts.threads += n;
            if (status == "active") counts.threadsActive = n;
            if (status == "paused") counts.threadsPaused = n;
        }
        counts.threadDays = count("SELECT COUNT(*) FROM thread_days");
        counts.weeks = count("SELECT COUNT(*) FROM weeks");

        // The whole history's counts, first and last moments from the day counters, not the rows.
        const DayVersions::Totals events = DayVersions::totals(db, DayVersionsSchema::activity());
        counts.events = events.rows;
        coverage.firstEventTs = events.earliest;
        coverage.lastEventTs = events.latestEnd;

        counts.daysWithPlaces = count("SELECT COUNT(*) FROM day_places WHERE places_json IS NOT NULL");
        coverage.placesFirstDay = db.value<std::string>("SELECT MIN(date) FROM day_places WHERE places_json IS NOT NULL");
        coverage.placesLastDay = db.value<std::string>("SELECT MAX(date) FROM day_places WHERE places_json IS NOT NULL");

        const DayVersions::Totals changes = DayVersions::totals(db, DayVersionsSchema::changes());
        counts.changes = changes.rows;
        snapshot.earliestChange = changes.earliest;
        const DayVersions::Totals agentWork = DayVersions::totals(db, DayVersionsSchema::agentWork());
        counts.agentWorkIntervals = agentWork.rows;
        snapshot.earliestAgentWork = agentWork.earliest;

        for (const Row& row : db.rows("SELECT * FROM threads WHERE last_active >= ?\n"
                                      "ORDER BY last_active DESC, id ASC LIMIT 40",
                                      {windowStart})) {
            snapshot.threads.push_back(threadRecord(row));
        }
        return snapshot;
    });
}

std::vector<AccessPlaceExample> AccessQueries::examplePlaces(const std::string& endingOn, int perTree,
                                                             const ExternalAccessSettings& consent) const {
    if (!consent.allows(AccessScope::places)) return {};
    std::optional<std::string> from = LocalDay::dayKey(-6, endingOn, calendar_);
    if (!from) return {};
    PlacesLoader loader = placesLoader();
    const std::vector<PlaceTreeKind> kinds(PlaceTreeKind::allCases().begin(), PlaceTreeKind::allCases().end());
    // The four trees from one reading of the week; should that fail, each on its own.
    std::vector<std::optional<PlacesRange>> ranges(kinds.size());
    try {
        std::vector<PlacesRange> rolled = loader.ranges(kinds, *from, endingOn);
        for (size_t i = 0; i < kinds.size(); ++i) ranges[i] = std::move(rolled[i]);
    } catch (...) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            try {
                ranges[i] = loader.range(kinds[i], *from, endingOn);
            } catch (...) {
                // Examples are a courtesy: a tree that cannot be rolled gives none.
                Log::access().failure("Could not roll %{public}s places for the overview",
                                      {std::string(kinds[i].rawValue())}, std::current_exception());
            }
        }
    }
    std::vector<AccessPlaceExample> examples;
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (!ranges[i]) continue;
        const PlaceTreeKind kind = kinds[i];
        const PlacesRange& range = *ranges[i];
        const double whole = range.places.total.here + range.places.total.away;
        int taken = 0;
        for (const RolledPlaces::Row& row : range.places.rows) {
            if (taken >= perTree) break;
            if (row.kind != RolledPlaces::Row::Kind::place) continue;
            ++taken;
            examples.emplace_back(std::string(kind.rawValue()), row.label,
                                  whole > 0 ? (row.weight.here + row.weight.away) / whole : 0.0);
        }
    }
    return examples;
}

AccessOverview AccessQueries::overview() const {
    const ExternalAccessSettings consent = gate();
    const std::string today = LocalDay::dayKey(clock_->now(), calendar_);
    OverviewCache& cache = *overviewCache_;
    std::shared_ptr<DatabasePool> source;
    {
        std::lock_guard guard(cache.lock);
        source = cache.versionSource;
    }
    // Before any read: a write after this makes the next version differ.
    const std::optional<DatabasePool::DataVersion> version = source->dataVersion();
    if (version) {
        std::lock_guard guard(cache.lock);
        if (cache.last && cache.last->version == *version && cache.last->today == today &&
            cache.last->consent == consent) {
            AccessOverview answer = cache.last->answer;
            answer.generatedAt = unixSeconds(clock_->now());
            return answer;
        }
    }
    AccessOverview answer = freshOverview(consent, today);
    if (version) {
        std::lock_guard guard(cache.lock);
        if (cache.versionSource == source) cache.last = OverviewCache::Entry{consent, today, *version, answer};
    }
    return answer;
}

AccessOverview AccessQueries::freshOverview(const ExternalAccessSettings& consent, const std::string& today) const {
    const std::string windowStart = LocalDay::dayKey(-threadWindowDays, today, calendar_).value_or(today);

    OverviewSnapshot snapshot = overviewSnapshot(windowStart);
    AccessCoverage coverage = std::move(snapshot.coverage);
    if (coverage.firstEventTs) coverage.rawEventsFrom = dayKeyOf(*coverage.firstEventTs, calendar_);
    if (snapshot.earliestChange) coverage.changesFrom = dayKeyOf(*snapshot.earliestChange, calendar_);
    if (snapshot.earliestAgentWork) coverage.agentWorkFrom = dayKeyOf(*snapshot.earliestAgentWork, calendar_);

    std::vector<std::string> notes = overviewNotes(consent);
    const int64_t generatedAt = unixSeconds(clock_->now());

    std::vector<AccessThreadBrief> threads;
    if (consent.allows(AccessScope::digests)) {
        threads.reserve(snapshot.threads.size());
        for (const ThreadRecord& record : snapshot.threads) threads.emplace_back(record);
    }
    return AccessOverview(AccessSchema::version, generatedAt, today, calendar_.timeZone,
                          std::move(snapshot.migrations), AccessScopeReport(consent),
                          AccessInterpretationReport::removed, std::move(coverage), snapshot.counts,
                          examplePlaces(today, examplePlacesPerTree, consent), std::move(threads), std::move(notes),
                          omitted(consent, {AccessScope::places, AccessScope::digests, AccessScope::stats,
                                            AccessScope::rawEvents}));
}

}  // namespace morrowlake
