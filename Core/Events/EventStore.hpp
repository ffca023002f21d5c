#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/CaptureRules/HiddenReason.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Events/HistoryRemovalRange.hpp"
#include "Core/Events/SessionMarker.hpp"
#include "Core/Events/WindowWriteResult.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

struct ActiveSpan;
struct DeviceUsagePayload;
struct PowerPayload;
struct VPNPayload;
struct WiFiPayload;

// The one owner of table `events`: its writers, readers and deletes. Holds only
// the database, the clock and the calendar; every call reads the table afresh. An agent
// reader's import is AgentImportCommit's, the retroactive redaction RetroactiveRedaction's.
// Each writer runs in one write transaction and throws the database error or
// PayloadEncodingError (before touching the database).
class EventStore {
public:
    struct DanglingStart {
        int64_t start = 0;
        std::optional<int64_t> nextRow;
        friend bool operator==(const DanglingStart&, const DanglingStart&) = default;
    };

    EventStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock, Calendar calendar);

    // Writers. A write the cleared-history trigger dropped gives none.
    std::optional<int64_t> recordSession(SessionMarker marker, std::string_view reason,
                                         std::optional<Instant> at = std::nullopt);
    // Extends the newest window row in place when WindowMerge::extends says the sample
    // continues it; otherwise inserts a row.
    WindowWriteResult recordWindowSample(std::string_view app, std::string_view bundleID, std::string_view title,
                                         const std::optional<std::string>& document,
                                         const std::optional<std::string>& url,
                                         std::optional<HiddenReason> hidden, bool startsNewEvent,
                                         std::optional<Instant> at = std::nullopt);
    // Adds the count to the folder's row of the bucket (creating it); the row stays noisy once
    // its stored payload decodes as noisy.
    std::optional<int64_t> recordFileBucket(std::string_view root, std::string_view relativeDir, Instant bucketStart,
                                            int64_t count, bool noisy);
    std::optional<int64_t> recordPrompt(std::string_view source, const std::optional<std::string>& cwd,
                                        const std::optional<std::string>& sessionID, Instant at);
    // Inserts the event unchanged; its own id is ignored.
    std::optional<int64_t> insert(const Event& event);
    // See ContextInterval; one write transaction.
    std::optional<int64_t> recordContextInterval(EventKind kind, std::string_view source, std::string_view key,
                                                 std::string_view payload,
                                                 const std::optional<std::string>& splitPayload, int64_t start,
                                                 int64_t lastSeen, std::optional<int64_t> continuing);

    // Context stretches (EventStoreContextStretches.cpp). Each gives the id of the row that
    // now carries the observation, or none when nothing was written.
    // Extends `continuing` when it is an equal wifi row last seen 0 to 75 s before, on the same
    // local day; otherwise inserts a row.
    std::optional<int64_t> recordWiFiSample(const WiFiPayload& payload, std::optional<int64_t> continuing,
                                            std::optional<Instant> at = std::nullopt);
    // An empty bundle identifier is stored as "unknown".
    std::optional<int64_t> recordDeviceUsage(const DeviceUsagePayload& payload, std::string_view bundleID,
                                             int64_t start, int64_t lastSeen, std::optional<int64_t> continuing);
    std::optional<int64_t> recordVPN(const VPNPayload& payload, int64_t start, int64_t lastSeen,
                                     std::optional<int64_t> continuing);
    std::optional<int64_t> recordPower(const PowerPayload& payload, const std::optional<std::string>& bundleID,
                                       int64_t start, int64_t lastSeen, std::optional<int64_t> continuing);

    // Readers. A day key that is not a real date written as LocalDay writes it gives the empty
    // result without a query (LocalDay::strictRange).
    std::vector<Event> events(std::string_view dayKey);
    std::vector<Event> events(std::string_view dayKey, EventKind kind);
    std::vector<Event> events(std::string_view firstDayKey, std::string_view lastDayKey);
    std::vector<Event> lastEvents(int64_t limit);
    int64_t count();
    std::optional<int64_t> maxTs(std::string_view dayKey);
    std::optional<Instant> firstEventDate();
    // The per-day readers come whole-history and for the inclusive days fromDayKey to
    // toDayKey; a range form gives exactly the whole form's entries of those days.
    std::map<std::string, int64_t> maxTsByDay();
    std::map<std::string, int64_t> maxTsByDay(std::string_view fromDayKey, std::string_view toDayKey);
    std::map<std::string, DayFingerprint> fingerprintsByDay(EventKindFilter filter);
    std::map<std::string, DayFingerprint> fingerprintsByDay(EventKindFilter filter, std::string_view fromDayKey,
                                                            std::string_view toDayKey);
    // Ascending; each seeks day by day through the time index instead of reading every row.
    std::vector<std::string> dayKeysWithEvents();
    std::vector<std::string> dayKeysWithEvents(std::string_view fromDayKey, std::string_view toDayKey);
    std::vector<std::string> dayKeysWithAnyEvents();
    std::vector<std::string> dayKeysWithAnyEvents(std::string_view fromDayKey, std::string_view toDayKey);
    int64_t activeMinutes(std::string_view dayKey);
    std::optional<int64_t> sessionHeartbeat();
    std::vector<DanglingStart> danglingSessionStarts();
    std::map<int, int64_t> activeSecondsByHour(std::string_view dayKey);

    // Deletes; each gives the number of rows removed.
    int64_t deleteEvents(int64_t before);
    int64_t deletePrompts(std::string_view source, int64_t from);
    int64_t deleteEvents(std::string_view onDay);
    // Inside the caller's write transaction.
    static int64_t deleteEvents(Connection& db, int64_t from, int64_t to);

    // Clearing recent history (EventStoreClearHistory.cpp). Erases [cutoff, now] of the raw
    // rows, cuts rows reaching into it back to the cutoff, closes an open session there and
    // drops every derived record from the cutoff's day on, in one write transaction, with a
    // history_erased row [cutoff, now + 1) whose triggers drop late inserts into it; then
    // truncates the write-ahead log and reclaims pages (that failure is thrown although the
    // erasure stands). `now`: the clock's when none.
    void clearHistory(HistoryRemovalRange range, std::optional<Instant> now = std::nullopt);
    // At start-up: an erased stretch that ends after `now` (a clear made while the clock ran
    // ahead) would drop capture until the clock got there. Its end comes back to now; one that
    // lies wholly after now erased nothing that can exist yet and goes.
    void trimErasedStretches(Instant now);

    const Calendar& calendar() const { return calendar_; }
    const std::shared_ptr<Database>& database() const { return database_; }

    // The earliest and the latest ts of the kinds; none without such rows. One index seek
    // per kind and end.
    std::optional<std::pair<int64_t, int64_t>> tsBounds(EventKindFilter filter);

private:
    int64_t unixTime(std::optional<Instant> at) const;  // the clock's now when none
    std::vector<Event> eventsBetween(int64_t start, int64_t end);
    // `span`: none for the whole history. A span of keys that do not parse never gets here.
    std::map<std::string, int64_t> maxTsByDay(std::optional<LocalDay::Range> span);
    std::map<std::string, DayFingerprint> fingerprintsByDay(EventKindFilter filter,
                                                            std::optional<LocalDay::Range> span);
    std::vector<std::string> dayKeys(std::optional<EventKindFilter> filter, std::optional<LocalDay::Range> span);
    static std::vector<Event> sessionRows(Connection& db, int64_t from, int64_t to);
    std::optional<std::vector<ActiveSpan>> activeSpans(std::string_view dayKey);

    std::shared_ptr<Database> database_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
};

}  // namespace morrowlake
