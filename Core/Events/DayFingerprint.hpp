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
// same four numbers per day straight from their tables (fingerprintsByDay).
struct DayFingerprint {
    int64_t events = 0;   // row count
    int64_t maxTs = 0;    // latest ts or last_ts
    int64_t samples = 0;  // sum of the non-negative sample counts
    int64_t hidden = 0;   // window rows with a hidden reason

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

    // The one hidden test, the same as the table reading's: a window row whose payload is
    // valid JSON with "hidden" present, not null and not "".
    static bool isHiddenWindow(const Event& event);

    friend bool operator==(const DayFingerprint&, const DayFingerprint&) = default;
};

// {"e","t","s","h"}: all four written, all four required and whole numbers on reading
// (DayRecordError otherwise). Defined with the day records that store it.
void to_json(nlohmann::json& json, const DayFingerprint& fingerprint);
void from_json(const nlohmann::json& json, DayFingerprint& fingerprint);

}  // namespace morrowlake
