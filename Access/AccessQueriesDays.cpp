// AccessQueries::days: the stored days of a range.
#include <utility>

#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Days/DayStore.hpp"

namespace morrowlake {

AccessDaysResponse AccessQueries::days(const std::optional<std::string>& from, const std::optional<std::string>& to,
                                       std::optional<int64_t> limit) const {
    const ExternalAccessSettings consent = gate();
    auto [fromKey, toKey] = dayRange(from, to, static_cast<int>(AccessSchema::defaultDayPageSize));
    // The default is the maximum: the range already bounds the answer.
    const int64_t size = pageSize(limit, AccessSchema::maxDayPageSize, AccessSchema::maxDayPageSize);

    std::vector<DayRecord> rows = DayStore(database_, clock_).days(fromKey, toKey);

    const bool showDigest = consent.allows(AccessScope::digests);
    const bool showMinutes = consent.allows(AccessScope::stats);
    const bool truncated = static_cast<int64_t>(rows.size()) > size;
    if (truncated) rows.resize(static_cast<size_t>(size));

    std::vector<AccessDaySummary> summaries;
    summaries.reserve(rows.size());
    for (DayRecord& row : rows) {
        AccessDaySummary summary(std::move(row.date), std::string(row.status.rawValue()), std::move(row.model),
                                 std::nullopt, std::nullopt, {}, row.statsJSON.has_value());
        if (showMinutes) summary.activeMinutes = row.activeMinutes;
        if (showDigest) {
            summary.dayNote = row.dayNote;
            // An undecodable digest shows no threads; the note still shows.
            if (std::optional<DayDigest> digest = row.digest()) {
                summary.threads.reserve(digest->threads.size());
                for (ThreadEntry& entry : digest->threads) {
                    summary.threads.emplace_back(std::move(entry.threadID), std::move(entry.name), entry.intensity);
                }
            }
        }
        summaries.push_back(std::move(summary));
    }
    return AccessDaysResponse(AccessSchema::version, std::move(fromKey), std::move(toKey), std::move(summaries),
                              truncated, omitted(consent, {AccessScope::digests, AccessScope::stats}));
}

}  // namespace morrowlake
