#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Activity/DayResult.hpp"
#include "Core/Activity/DayStamp.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

class Connection;
class Database;

// What the derivation of a finished day from its raw rows gave, kept in table `day_results`
// so that a later load, in this process or the next, takes the day without reading its change
// rows: its complete slices, record (places and statistics whole, never fitted) and four
// unrolled place trees, in ByteWriter's form, with the key of the rows it was derived from.
// A record stands for its day only while that key is the day's current one. The owner writes;
// every call blocks and throws the database's errors unchanged.
class DayResultStore {
public:
    // Bumped whenever deriving a day's rows would give other results: older keys are stale.
    static constexpr const char* keyPrefix = "r3:";
    static constexpr const char* rangeSQL =
        "SELECT date, derived_key, result FROM day_results WHERE date >= ? AND date <= ?";
    static constexpr const char* keysSQL = "SELECT date, derived_key FROM day_results WHERE date >= ? AND date <= ?";
    static constexpr const char* storeSQL =
        "INSERT INTO day_results (date, derived_key, result) VALUES (?, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET derived_key = excluded.derived_key, result = excluded.result";
    // Days whose raw rows are gone are read from their archives: their results only take room.
    static constexpr const char* dropBeforeSQL = "DELETE FROM day_results WHERE date < ?";

    struct Stored {
        // No Wi-Fi history and nothing kept for a fold: those come from the day's events.
        DayResult result;
        // Decoded packed: the slices instead of `result.slices`.
        std::optional<PackedSlices> packed;
        std::set<std::string> roots;        // of its change rows
        std::set<std::string> unavailable;  // of `roots`, when it was derived
        friend bool operator==(const Stored& a, const Stored& b);
    };

    // The key of a finished day's derivation: its counters, those of its agent work with its
    // open intervals, and the heartbeat (capped to its end) as its stamp gives them. None for
    // a day without raw rows to derive from.
    static std::optional<std::string> key(const DayStamp& stamp);
    // Whether a day may be taken from, or stored as, a record: finished, and past its end by
    // more than an open span lives, so that what its rows give no longer moves with the clock.
    static bool settled(std::string_view dayKey, Instant now, const Calendar& calendar);

    // The key of a settled day's stored record while it is the day's current one, from the
    // day's counters inside the caller's read; none when the day is not settled, has no raw
    // rows or no record (also where the table is missing: a database not yet migrated, read
    // by a reader that may not migrate it), or the record is of other rows.
    static std::optional<std::string> currentKey(Connection& db, std::string_view dayKey, Instant now,
                                                 const Calendar& calendar);
    // Whether a record's roots (of its change rows, and those of them unavailable when it was
    // derived) count as they did: a root that counted then and not now, or the other way
    // round, gives other results.
    static bool rootsHold(const std::set<std::string>& roots, const std::set<std::string>& unavailable,
                          const std::function<bool(const std::string&)>& counts);
    static bool rootsHold(const std::set<std::string>& roots, const std::set<std::string>& unavailable,
                          const RootAvailability& availability);

    static std::string encode(const Stored& stored);
    // Anything but a whole record throws (ByteCodingError, or the record texts' own errors).
    // Packed, the slices keep the stored form's texts and indexes (in `packed`), each text
    // once and in the order first met, as packing the slices would give them.
    enum class SliceForm { unpacked, packed };
    static Stored decode(std::string_view bytes, SliceForm form = SliceForm::unpacked);

    struct Record {
        std::string key;
        std::string bytes;
    };
    // Both days included.
    static std::map<std::string, Record> read(Connection& db, std::string_view from, std::string_view to);
    static std::map<std::string, std::string> keys(Connection& db, std::string_view from, std::string_view to);
    static void write(Connection& db, std::string_view dayKey, std::string_view key, std::string_view bytes);

    // Derives and stores every settled finished day with raw rows that has no record under its
    // current key, and drops the records of days before the first raw row; reads only counters
    // and stored keys when every record stands. `shouldContinue` is asked before each day;
    // false throws CancellationError, days written stay written. A day whose derivation fails
    // is logged and skipped. Returns the days written.
    static std::vector<std::string> backfill(Database& database, Instant now, const RootAvailability& roots,
                                             const Calendar& calendar, const DayPlacesBuilder::Services& services,
                                             const std::function<bool()>& shouldContinue = {});
    // The record of one day just derived from its raw rows, stored under `key` when it may be:
    // a result without trees was not derived from raw rows. A failed write is logged.
    static void keep(Database& database, std::string_view dayKey, const std::string& key, const Stored& stored);

    // Today's derivation from its change rows, the parts DayResult::fold starts from, so that
    // the first load after a start folds today forward instead of building it from all its
    // rows, with the attributions of its changed files (TodaySlices), so that the first build
    // after a new change row cuts only the new files' slices. One row of the same table holds
    // it, under a date no day has; its key names the day and that day's change counters, and it
    // stands only while both are today's.
    static constexpr const char* todayPrefix = "t2:";
    static constexpr const char* todayDate = "today";
    static constexpr const char* todaySQL = "SELECT derived_key, result FROM day_results WHERE date = ?";
    struct Today {
        ActivityDayRecord::Changes changes;
        std::vector<ActivitySlice> changeSlices;
        PlaceTree changesTree{PlaceTreeKind::changes};
        std::set<std::string> roots;        // of its change rows
        std::set<std::string> unavailable;  // of `roots`, when it was derived
        TodaySlices::Files files;
        friend bool operator==(const Today& a, const Today& b);
    };
    static std::string todayKey(std::string_view dayKey, const DayStamp& stamp);
    static std::string encodeToday(const ActivityDayRecord::Changes& changes, std::span<const ActivitySlice> changeSlices,
                                   const PlaceTree& changesTree, const std::set<std::string>& roots,
                                   const std::set<std::string>& unavailable, const TodaySlices::Files& files);
    static std::string encodeToday(const Today& today) {
        return encodeToday(today.changes, today.changeSlices, today.changesTree, today.roots, today.unavailable,
                           today.files);
    }
    // Anything but a whole record throws, as decode does.
    static Today decodeToday(std::string_view bytes);
    static std::optional<Record> readToday(Connection& db);
};

}  // namespace morrowlake
