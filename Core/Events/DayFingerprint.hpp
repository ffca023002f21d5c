#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morrowlake {

struct AgentWork;  // Core/Agents/AgentWork.hpp
struct ChangeRow;  // Core/Changes/ChangeRow.hpp
struct Event;

// A summary of one local day's raw rows; a derived record whose stored
// fingerprint differs from the current one is rebuilt. The stores compute the
// same numbers per day straight from their tables (fingerprintsByDay).
struct DayFingerprint {
    int64_t events = 0;   // row count
    int64_t maxTs = 0;    // latest ts or last_ts
    int64_t samples = 0;  // sum of the non-negative sample counts
    int64_t hidden = 0;   // window rows with a hidden reason
    // Agent work only: the sum of its intervals' checksums (intervalChecksum), which moves
    // where an end cut back under another interval's or two ends exchanged move no count.
    int64_t checksum = 0;

    // Activity events only (session, window, file, prompt); context kinds add nothing.
    static DayFingerprint make(const std::vector<Event>& events);
    // The caller passes one day's rows; nothing is filtered by date here
    // (defined with the day records, Core/Days/DayFingerprintRecord.cpp).
    static DayFingerprint make(const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
                               const std::vector<AgentWork>& agentWork);

    // Sums the counts; the latest moment is the larger one.
    void merge(const DayFingerprint& other);
    // One row: a negative or absent sample count adds no samples.
    void add(int64_t ts, std::optional<int64_t> lastTs, std::optional<int64_t> samples, bool hidden);

    // One agent work row's checksum as the day counters' triggers sum it
    // (DayVersionsSchema::Source::checksum): an absent end, last activity or prompt count as -1.
    static int64_t intervalChecksum(int64_t id, int64_t start, std::optional<int64_t> end, std::optional<int64_t> last,
                                    std::optional<int64_t> prompts);
    // The same of an interval as read; one never stored counts as id 0. A row without last
    // activity or prompts reads as having them, so its day's record is built again rather
    // than taken as current: never served stale.
    static int64_t intervalChecksum(const AgentWork& work);

    // The one hidden test, the same as the table reading's: a window row whose payload is
    // valid JSON with "hidden" present, not null and not "".
    static bool isHiddenWindow(const Event& event);

    friend bool operator==(const DayFingerprint&, const DayFingerprint&) = default;
};

// {"e","t","s","h"}, and "k" where the checksum is not 0: the four required, the checksum
// 0 when absent, all whole numbers on reading (DayRecordError otherwise). Defined with the
// day records that store it.
void to_json(nlohmann::json& json, const DayFingerprint& fingerprint);
void from_json(const nlohmann::json& json, DayFingerprint& fingerprint);

}  // namespace morrowlake
