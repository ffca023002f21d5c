#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Access/AccessAgentWork.hpp"
#include "Access/AccessChanges.hpp"
#include "Access/AccessDay.hpp"
#include "Access/AccessDayDetail.hpp"
#include "Access/AccessDayLanes.hpp"
#include "Access/AccessEvent.hpp"
#include "Access/AccessOverview.hpp"
#include "Access/AccessPlaces.hpp"
#include "Access/AccessSearch.hpp"
#include "Access/AccessStats.hpp"
#include "Access/AccessThread.hpp"
#include "Access/AccessWeek.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/DatabasePool.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/PlacesLoader.hpp"
#include "Core/Places/RolledPlaces.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Settings/AccessScope.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

class Database;
class DerivedDays;
class Row;
class TodayChangesKeeper;

// The read-only facade that outside tools reach (HTTP API, MCP server, command-line tool).
// Every query is a blocking call, safe on any thread at once, that fails with AccessError or a
// database error and never writes. Each runs in this order: the consent gate (access off
// fails before any argument is looked at), its day arguments, the scope it cannot do without,
// its own arguments, then its reads. One consent snapshot, taken after the gate's reload,
// serves every scope check, note and `omitted` of the call, so an answer never contradicts
// itself. Statements are fixed text with every argument bound, read through Database::read.
// Copies share the box and the database.
class AccessQueries {
public:
    // A box of its own holding `access` with interpretation off and no source.
    AccessQueries(std::shared_ptr<Database> database, ExternalAccessSettings access,
                  std::shared_ptr<const Clock> clock, Calendar calendar, RootAvailability availableRoots);
    // Over the caller's box, so its updates (or, in the tool, its reloads) reach the queries.
    // Finished days built from raw rows are kept in `derived`: by default in memory for the
    // process, taking a finished day from its stored result first while that stands for it; an
    // owner that may write can pass one that also stores them as the days' records.
    AccessQueries(std::shared_ptr<Database> database, std::shared_ptr<AccessSettingsBox> settings,
                  std::shared_ptr<const Clock> clock, Calendar calendar, RootAvailability availableRoots,
                  std::shared_ptr<DerivedDays> derived = nullptr);

    const std::shared_ptr<AccessSettingsBox>& settings() const { return settings_; }
    const std::shared_ptr<Database>& database() const { return database_; }
    const std::shared_ptr<const Clock>& clock() const { return clock_; }
    const Calendar& calendar() const { return calendar_; }
    // Handed on unchanged to the loaders that rebuild days from raw rows.
    const RootAvailability& availableRoots() const { return availableRoots_; }

    // The box's consent now, without a reload.
    ExternalAccessSettings access() const;
    // The wire names of the given scopes that the box withholds now, in the order given,
    // repeats kept.
    std::vector<std::string> omitted(std::initializer_list<AccessScope> scopes) const;
    // The same against one consent snapshot.
    static std::vector<std::string> omitted(const ExternalAccessSettings& consent,
                                            std::initializer_list<AccessScope> scopes);

    // A page of raw activity rows (session, window, file, prompt) of the inclusive day range
    // (default the 14 days ending today), ascending by ts then id, strictly after `cursor`.
    // Needs the raw_events scope. An empty `kind` or `source` filters nothing.
    AccessEventsResponse events(const std::optional<std::string>& kind, const std::optional<std::string>& source,
                                const std::optional<std::string>& from, const std::optional<std::string>& to,
                                std::optional<int64_t> limit, const std::optional<std::string>& cursor) const;

    // The stored rows of `days` in the inclusive range (default the 30 days ending today), oldest
    // first, at most `limit` (default and maximum 400). Refuses no scope: without `digests` the
    // notes and threads are blank, without `stats` the active minutes.
    AccessDaysResponse days(const std::optional<std::string>& from, const std::optional<std::string>& to,
                            std::optional<int64_t> limit) const;

    // The thread registry, most recently active first (ties by id, never-active last), at most
    // `limit` (default 100, maximum 500), optionally of one status ("active", "paused", "done"
    // exactly). Without `digests` it answers empty, before the status is looked at.
    AccessThreadsResponse threads(const std::optional<std::string>& status, std::optional<int64_t> limit) const;
    // One thread by its exact id (trimmed), with its aliases and its newest `limit` days
    // (default and maximum 400), ascending. Needs `digests`; an alias finds nothing.
    AccessThreadDetail thread(std::string_view id, std::optional<int64_t> limit) const;
    // A `threads` row as the registry decodes it.
    static ThreadRecord threadRecord(const Row& row);

    // The stored weekly roll-ups between two week keys (both included), the newest `limit`
    // (default 26, maximum 200), ascending. Without `digests` it answers empty, before the
    // bounds are looked at.
    AccessWeeksResponse weeks(const std::optional<std::string>& from, const std::optional<std::string>& to,
                              std::optional<int64_t> limit) const;
    // The value unchanged when it reads as an ISO week (YYYY-Www, W1 … W53, lenient about
    // zeros, a plus sign and empty pieces), else AccessError::badArgument naming `field`.
    static std::string validateWeek(std::string_view value, std::string_view field);
    // Every day key from `from` to `to`; the two keys as given when they do not parse or are
    // out of order.
    static std::vector<std::string> dayKeys(std::string_view from, std::string_view to, const Calendar& calendar);

    // `q` (trimmed, at least 2 characters) in thread names and aliases, and in the thread-day
    // summaries, evidence lines and day notes of the range (default the 365 days ending today),
    // folded for case and diacritics. Undated hits first, then the newest day; at most `limit`
    // (default 50, maximum 200). Without `digests` it answers empty.
    AccessSearchResponse search(std::string_view q, const std::optional<std::string>& from,
                                const std::optional<std::string>& to, std::optional<int64_t> limit) const;

    // The four place trees (or the one `tree` names) rolled over a day, a named span around
    // `date` (week, 4weeks or "month", quarter) or from/to (at most 92 days), with each
    // single day's marks. Names and paths are replaced while place names are withheld.
    // `explain` adds each tree's first 2000 roll-up decisions.
    AccessPlacesResponse places(const std::optional<std::string>& range, const std::optional<std::string>& date,
                                const std::optional<std::string>& from, const std::optional<std::string>& to,
                                const std::optional<std::string>& tree, bool explain) const;
    // The span of a places call: named from range/date, or exact from from/to, never both.
    // Keys are checked and days counted in `calendar`.
    static AccessPlacesSpan placesSpan(const std::optional<std::string>& range, const std::optional<std::string>& date,
                                       const std::optional<std::string>& from, const std::optional<std::string>& to,
                                       const std::string& today, const Calendar& calendar = Calendar::current());
    // A loader of the call's own over the facade's database, clock, calendar and roots.
    PlacesLoader placesLoader() const;

    // One day as its record holds it: presence, the four day trees and the totals. A day
    // without a place record (missing, purged without one, or after today) is not found.
    AccessDayLanes dayLanes(std::string_view date) const;

    // Scopes, coverage, counts, example places of the last seven days and the legacy threads
    // of the last fourteen, with the guidance notes. The last answer is kept (shared by
    // copies) and given again, with a fresh generation time, while the consent, the day and
    // the database's data version are those it was made for: then nothing is read.
    AccessOverview overview() const;
    // The pool whose writer tells the overview whether anything changed: the one the access
    // log writes through, so that its own rows leave the kept answer alone. By default the
    // facade's database; the command-line tool logs through a connection of its own.
    void watchWritesThrough(std::shared_ptr<DatabasePool> pool);

    // The place records, built without input or output.

    // Absent, empty or "all": the four kinds in order; else exactly one raw value, or
    // AccessError::badArgument.
    static std::vector<PlaceTreeKind> treeKinds(const std::optional<std::string>& tree);
    // The marks map's key: the tree kind's raw value, U+001F, the row kind's JSON name,
    // U+001F, the path joined with "/".
    static std::string markKey(PlaceTreeKind tree, std::string_view rowKind, const std::vector<std::string>& path);
    // The marks of a day record's trees under their mark keys; a later place with the same
    // key replaces an earlier one.
    static std::map<std::string, std::string> marks(const DayPlaces& day, const std::vector<PlaceTreeKind>& kinds);
    // A range roll-up as one tree; `marks` is looked up by markKey.
    static AccessPlaceTree tree(const PlacesRange& range, const std::map<std::string, std::string>& marks,
                                bool explain, bool allowsNames);
    // A stored day tree as one tree, every row as stored; source "stored".
    static AccessPlaceTree tree(const DayPlaces::Tree& day, PlaceTreeKind kind, bool allowsNames);
    // None for an empty list.
    static std::optional<std::vector<AccessPlaceMember>> members(const std::vector<RolledPlaces::Row::Member>& members,
                                                                 bool allowsNames);
    static std::optional<std::vector<AccessPlaceMember>> members(const std::vector<DayPlaces::Place::Member>& members,
                                                                 bool allowsNames);
    // The fixed notes of a places answer, before its own.
    static std::vector<std::string> placeNotes(const std::vector<AccessPlaceTree>& trees, bool single);

    // The conventions every query shares.

    // Reloads the box, refuses with AccessError::disabled while access is off, and gives the
    // consent snapshot the rest of the call obeys.
    ExternalAccessSettings gate() const;
    // AccessError::scopeOff unless the snapshot allows the scope.
    static void requireScope(const ExternalAccessSettings& consent, AccessScope scope);
    // Absent: the default; otherwise clamped into 1 … maximum, never refused.
    static int64_t pageSize(std::optional<int64_t> limit, int64_t defaultSize, int64_t maximum);
    // AccessDayKey::range with the clock's now and the facade's calendar.
    std::pair<std::string, std::string> dayRange(const std::optional<std::string>& from,
                                                 const std::optional<std::string>& to, int defaultDays) const;
    // A single day argument, checked under the field name "date".
    std::string validateDay(std::string_view date) const;
    // [first second of `from`, first second after `to`) in the facade's calendar; a key that
    // gives no local day is AccessError::badArgument.
    LocalDay::Range localRange(const std::string& from, const std::string& to) const;

    // Statistics of the inclusive range (default the 28 days ending today): one record per day
    // that has them (live while raw rows exist, saved after) and the whole. Needs `stats`;
    // without place names the apps and folders keep their numbers and lose their names.
    AccessStatsResponse stats(const std::optional<std::string>& from, const std::optional<std::string>& to) const;

    // One day in full: its row's status and model, and behind their scopes its note and threads,
    // minutes and statistics, and its first `eventLimit` activity events (default 200, maximum
    // 1000) with their count. Refuses no scope; a day without a row is "missing".
    AccessDayDetail day(std::string_view date, std::optional<int64_t> eventLimit) const;
    // Every activity row of the local day, ascending by ts then id; none for a key that gives
    // no local day.
    std::vector<Event> dayEvents(std::string_view dayKey) const;

    // A page of change buckets of the inclusive range (default the 14 days ending today),
    // ascending by bucket then id, strictly after `cursor`, optionally at or below one place
    // (`under`: a changes_under of the changes tree, an absolute path, or a path relative to a
    // root). Needs raw_events.
    AccessChangesResponse changes(const std::optional<std::string>& from, const std::optional<std::string>& to,
                                  const std::optional<std::string>& under, std::optional<int64_t> limit,
                                  const std::optional<std::string>& cursor) const;
    // Where `under` lies among the roots: the display-prefix matches, else the roots it names as
    // a path, else (when relative) the same path under every root. Empty: nothing can match.
    static std::vector<ChangeStore::Scope> scopes(std::string_view under, const std::vector<std::string>& roots);

    // A page of agent work intervals overlapping the inclusive range (default the 14 days
    // ending today), ascending by start then id, strictly after `cursor`, optionally of one tool
    // ("claude", "codex" exactly), each with its prompts. Needs raw_events.
    AccessAgentWorkResponse agentWork(const std::optional<std::string>& from, const std::optional<std::string>& to,
                                      const std::optional<std::string>& tool, std::optional<int64_t> limit,
                                      const std::optional<std::string>& cursor) const;
    // The span from the earliest start to the latest effective end of the intervals.
    static std::optional<AccessAgentInterval::Range> bounds(const std::vector<AgentWork>& work, int64_t now);
    // The events (in time order) from the interval's start to its effective end, both
    // included, of its tool and not of another session; at most AccessAgentInterval::maxPromptEvents.
    static std::vector<AccessAgentPrompt> prompts(const AgentWork& work, std::span<const Event> events, int64_t now);

private:
    // A rolled row on its way to the wire, Other and Background rows merged; weights unrounded.
    struct WireRow {
        std::string kind;
        std::vector<std::string> path;
        std::string label;
        PlaceWeight weight;
        int64_t folded = 0;
        std::vector<std::string> markPath;  // the path as rolled, kept when names are withheld
        int64_t depth = 0;
        std::vector<RolledPlaces::Row::Member> members;
        ChangeFlags flags;
    };
    static std::vector<WireRow> wireRows(const std::vector<RolledPlaces::Row>& rows);

    // What the overview's one database read returns.
    struct OverviewSnapshot {
        std::vector<std::string> migrations;
        AccessCounts counts;
        AccessCoverage coverage;
        std::vector<ThreadRecord> threads;
        std::optional<int64_t> earliestChange;
        std::optional<int64_t> earliestAgentWork;
    };
    OverviewSnapshot overviewSnapshot(const std::string& windowStart) const;
    // Up to `perTree` place rows per tree over the seven days ending on `endingOn`; empty
    // unless the consent grants place names. Never throws: a tree that fails gives none.
    std::vector<AccessPlaceExample> examplePlaces(const std::string& endingOn, int perTree,
                                                  const ExternalAccessSettings& consent) const;

    // The last overview and what it was made for.
    struct OverviewCache {
        struct Entry {
            ExternalAccessSettings consent;
            std::string today;
            DatabasePool::DataVersion version;
            AccessOverview answer;
        };
        std::mutex lock;
        std::shared_ptr<DatabasePool> versionSource;
        std::optional<Entry> last;
    };
    AccessOverview freshOverview(const ExternalAccessSettings& consent, const std::string& today) const;

    // The hits in the order the records are read, before sorting.
    std::vector<AccessSearchHit> searchDigests(const std::string& needle,
                                               const std::pair<std::string, std::string>& range) const;

    std::shared_ptr<AccessSettingsBox> settings_;
    std::shared_ptr<Database> database_;
    // The finished days built from raw rows, shared by every copy.
    std::shared_ptr<DerivedDays> derived_;
    // Today's changes tree, folded forward from call to call; shared by every copy.
    std::shared_ptr<TodayChangesKeeper> today_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    RootAvailability availableRoots_;
    std::shared_ptr<OverviewCache> overviewCache_;
};

}  // namespace morrowlake
