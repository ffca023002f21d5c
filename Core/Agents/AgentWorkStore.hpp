#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/AgentWork.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The one writer of table `agent_work`, and its readers. Holds only the database and the
// calendar of its day keys. Every operation blocks and throws the database's errors
// unchanged; each write is one transaction. Times are cut to whole seconds toward zero, and
// so are time-outs (a time-out that is not finite throws std::invalid_argument).
//
// (tool, session) names an interval's owner; an absent and an empty session are one session.
class AgentWorkStore {
public:
    // The open interval of a tool and session.
    struct OpenRow {
        int64_t id = 0;
        std::string workdir;
        int64_t startTs = 0;
        int64_t lastTs = 0;
        int64_t prompts = 0;
        friend bool operator==(const OpenRow&, const OpenRow&) = default;
    };

    AgentWorkStore(std::shared_ptr<Database> database, Calendar calendar);

    // Opens an interval, or extends the open one when `at` is at most the time-out after its
    // last activity (then a prompt is counted when asked, the start pulled back to `at` if
    // earlier and the folder replaced). A late begin first closes the open interval where its
    // silence began plus the time-out. None when the erased-history trigger dropped the row.
    std::optional<int64_t> begin(std::string_view tool, std::string_view workdir,
                                 const std::optional<std::string>& sessionID, Instant at, bool countsPrompt,
                                 double timeout);
    // Extends the open interval (or, when late, closes it and continues in the same folder
    // with no prompts). False when none is open; nothing is written then.
    bool touch(std::string_view tool, const std::optional<std::string>& sessionID, Instant at, double timeout);
    // Closes the open interval at `at`, or at last activity + time-out when that is earlier;
    // never before its start. The closed interval as stored; none when none was open.
    std::optional<AgentWork> end(std::string_view tool, const std::optional<std::string>& sessionID, Instant at,
                                 double timeout);
    // Inserts a whole interval with its own times; the value's id is ignored.
    int64_t record(const AgentWork& work);
    // Closes every open interval idle for more than the time-out, at last activity + time-out.
    std::vector<AgentWork> closeStale(Instant now, double timeout);
    // Ends every open interval of the tool as an end signal at `at` would.
    void closeOpen(std::string_view tool, Instant at, double timeout);

    // Readers. Intervals touching a span include open ones, which count as reaching its end.
    // A day key that is not a real date written as LocalDay writes it gives the empty result
    // without a query (LocalDay::strictRange); so does deleteWorkOnDay.
    std::vector<AgentWork> openWork();
    std::vector<AgentWork> work(std::string_view dayKey);
    std::vector<AgentWork> work(int64_t from, int64_t to);
    std::vector<AgentWork> work(std::string_view fromDay, std::string_view toDay);
    int64_t count();
    std::optional<int64_t> earliestStart();
    std::vector<std::string> workdirs();
    // One fingerprint per local day an interval touches (from its start to its end, or to its
    // last activity while open), each interval's checksum (DayFingerprint::intervalChecksum)
    // in every day it touches; streamed row by row. The range forms take the inclusive days
    // fromDayKey to toDayKey and give exactly the whole form's entries of those days.
    std::map<std::string, DayFingerprint> fingerprintsByDay();
    std::map<std::string, DayFingerprint> fingerprintsByDay(std::string_view fromDayKey, std::string_view toDayKey);
    // The range form inside the caller's read, days counted in `calendar`.
    static std::map<std::string, DayFingerprint> fingerprintsByDay(Connection& db, const Calendar& calendar,
                                                                   std::string_view fromDayKey, std::string_view toDayKey);
    std::set<std::string> dayKeysWithWork();
    std::set<std::string> dayKeysWithWork(std::string_view fromDayKey, std::string_view toDayKey);

    // Deletes; each gives the number of rows removed or changed.
    int64_t deleteWork(Instant endedBefore);
    int64_t deleteWork(std::string_view tool);
    // Folders are normalised as watched folders are; a row goes when its folder is one of
    // them or lies below one.
    int64_t deleteWork(const std::vector<std::string>& underWorkdirs);
    // Cuts one local day out of every closed interval; open ones are never touched.
    int64_t deleteWorkOnDay(std::string_view dayKey);

    // Steps inside a write transaction the caller holds. `workdir` of begin is normalised here.
    static std::optional<OpenRow> openRow(Connection& db, std::string_view tool,
                                          const std::optional<std::string>& sessionID);
    static std::optional<int64_t> begin(Connection& db, std::string_view tool, std::string_view workdir,
                                        const std::optional<std::string>& sessionID, int64_t ts, bool countsPrompt,
                                        int64_t timeout);
    static bool touch(Connection& db, std::string_view tool, const std::optional<std::string>& sessionID, int64_t ts,
                      int64_t timeout);
    static std::optional<AgentWork> end(Connection& db, std::string_view tool,
                                        const std::optional<std::string>& sessionID, int64_t ts, int64_t timeout);
    // [dayStart, dayEnd): a local midnight and the next one. Rows changed by the cut, the
    // deletion and the move (the tails kept of intervals spanning the day are not counted).
    static int64_t deleteWork(Connection& db, int64_t dayStart, int64_t dayEnd);

    // A working folder as stored: "~" expanded unless the text is clean, trailing "/" removed.
    static std::string normalizedWorkdir(std::string_view workdir);

    const std::shared_ptr<Database>& database() const { return database_; }
    const Calendar& calendar() const { return calendar_; }

private:
    static void closeLate(Connection& db, const OpenRow& row, int64_t ts, int64_t timeout);
    // Whole history when `days` is none; else the rows touching them, counted on those days only.
    struct DaySpan {
        LocalDay::Range range;
        std::string first;
        std::string last;
    };
    std::map<std::string, DayFingerprint> fingerprintsByDay(const std::optional<DaySpan>& days);
    static std::map<std::string, DayFingerprint> fingerprintsByDay(Connection& db, const Calendar& calendar,
                                                                   const std::optional<DaySpan>& span);
    std::optional<DaySpan> daySpan(std::string_view fromDayKey, std::string_view toDayKey) const;

    std::shared_ptr<Database> database_;
    Calendar calendar_;
};

}  // namespace morrowlake
