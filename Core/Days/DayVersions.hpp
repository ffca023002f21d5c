#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/DayVersionsSchema.hpp"
#include "Core/Events/DayFingerprint.hpp"

namespace morrowlake {

class Connection;

// What a local day's raw rows are now, from the per-day counters (DayVersionsSchema) rather
// than the rows: the fingerprints of its activity events, its other supported events and its
// change rows, each with the greatest id among them. Agent work is not here: an interval
// counts in every day it reaches, which its start's quarter hour alone cannot tell (see
// DayVersions::agentWork).
struct DayVersion {
    DayFingerprint activity;
    DayFingerprint context;
    DayFingerprint changes;
    int64_t activityID = 0;
    int64_t contextID = 0;
    int64_t changesID = 0;

    // The fingerprint a day's statistics record carries: activity events and change rows.
    DayFingerprint statistics() const;
    bool hasEvents() const { return activity.events + context.events > 0; }
    bool hasChanges() const { return changes.events > 0; }

    friend bool operator==(const DayVersion&, const DayVersion&) = default;
};

struct DayVersions {
    // The days of `dayKeys` that have rows, each summed from the quarter hours it holds; a day
    // whose midnights fall off the quarter hours is counted from its rows. Keys that name no
    // day are left out.
    static std::map<std::string, DayVersion> read(Connection& db, const std::vector<std::string>& dayKeys,
                                                  const Calendar& calendar);

    // What the agent work that may reach each day of `dayKeys` is now, from the agent work
    // counters (an interval counts in the quarter hour of its start): a hash of the counters of
    // every quarter hour that starts before the day ends and either overlaps it or holds an
    // interval ending after the day starts, an open one counting until `openReach` seconds
    // after its last activity. So an interval written, removed, moved, closed, given a prompt
    // or with any of its times changed (the quarter hour's checksum holds them) moves the hash
    // of every day it reaches; a change to none of those values does not (an open interval's
    // folder, say). Quarter hours after the seal or with an unknown greatest value, and all of
    // them before the checksum's migration, are counted from their rows. Days nothing reaches
    // are left out.
    static std::map<std::string, uint64_t> agentWork(Connection& db, const std::vector<std::string>& dayKeys,
                                                     const Calendar& calendar, int64_t openReach);

    // The agent work fingerprints of the days of `dayKeys` as AgentWorkStore::fingerprintsByDay
    // gives them (an interval counted on every day from its start's to its end's, an open one
    // to its last activity), from the same counters: a quarter hour whose intervals all end on
    // its own day counts as its counters say (its checksum the sum of its intervals'), the few
    // reaching past it are read from their rows. Days nothing reaches are left out.
    static std::map<std::string, DayFingerprint> agentFingerprints(Connection& db, const std::vector<std::string>& dayKeys,
                                                                   const Calendar& calendar);

    // One source over the whole history.
    struct Totals {
        int64_t rows = 0;
        std::optional<int64_t> earliest;   // the least value of the source's time column
        std::optional<int64_t> latestEnd;  // the greatest end (DayVersionsSchema::Source::end)
        friend bool operator==(const Totals&, const Totals&) = default;
    };
    static Totals totals(Connection& db, const DayVersionsSchema::Source& source);
};

}  // namespace morrowlake
