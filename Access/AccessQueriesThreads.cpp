// AccessQueries::threads and AccessQueries::thread: the legacy thread registry.
#include <algorithm>
#include <utility>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Days/ThreadRegistry.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

namespace {

constexpr int64_t defaultThreadPageSize = 100;

std::optional<ThreadStatus> statusFilter(const std::optional<std::string>& status) {
    if (!status || status->empty()) return std::nullopt;
    if (std::optional<ThreadStatus> parsed = ThreadStatus::fromRawValue(*status)) return parsed;
    std::string message = "status must be one of ";
    bool first = true;
    for (ThreadStatus known : ThreadStatus::allCases()) {
        if (!first) message += ", ";
        message += known.rawValue();
        first = false;
    }
    message += "; got “" + AccessError::shown(*status) + "”.";
    throw AccessError::badArgument(std::move(message));
}

AccessThreadSummary summaryOf(ThreadRecord record, int64_t activeDays, std::vector<std::string> aliases) {
    return AccessThreadSummary(std::move(record.id), std::move(record.name), std::move(record.summary),
                               std::string(record.status.rawValue()), std::move(record.firstActive),
                               std::move(record.lastActive), activeDays, std::move(aliases));
}

}  // namespace

ThreadRecord AccessQueries::threadRecord(const Row& row) { return ThreadRegistry::threadRecord(row); }

AccessThreadsResponse AccessQueries::threads(const std::optional<std::string>& status,
                                             std::optional<int64_t> limit) const {
    const ExternalAccessSettings consent = gate();
    // Withheld digests answer empty, whatever the status says.
    if (!consent.allows(AccessScope::digests)) {
        return AccessThreadsResponse(AccessSchema::version, {}, false, omitted(consent, {AccessScope::digests}));
    }
    const std::optional<ThreadStatus> filter = statusFilter(status);
    const int64_t size = pageSize(limit, defaultThreadPageSize, AccessSchema::maxThreadPageSize);

    ThreadRegistry registry(database_, clock_);
    std::vector<ThreadRecord> records = registry.allThreads();
    const std::map<std::string, int64_t> counts = registry.threadDayCounts();

    std::vector<AccessThreadSummary> summaries;
    int64_t matched = 0;
    for (ThreadRecord& record : records) {
        if (filter && record.status != *filter) continue;
        if (++matched > size) continue;
        auto count = counts.find(record.id);
        summaries.push_back(summaryOf(std::move(record), count == counts.end() ? 0 : count->second, {}));
    }
    return AccessThreadsResponse(AccessSchema::version, std::move(summaries), matched > size,
                                 omitted(consent, {AccessScope::digests}));
}

AccessThreadDetail AccessQueries::thread(std::string_view id, std::optional<int64_t> limit) const {
    const ExternalAccessSettings consent = gate();
    requireScope(consent, AccessScope::digests);
    const std::string trimmed = UnicodeTrim::trimmingWhitespaceAndNewlines(id);
    if (trimmed.empty()) throw AccessError::badArgument("thread_id is required.");

    ThreadRegistry registry(database_, clock_);
    std::optional<ThreadRecord> record = registry.thread(trimmed);
    if (!record) throw AccessError::notFound("No thread “" + AccessError::shown(trimmed) + "”");
    std::vector<std::string> aliases = registry.aliases(trimmed);
    std::vector<ThreadDay> days = registry.threadDaysOf(trimmed);

    const int64_t size = pageSize(limit, AccessSchema::maxDayPageSize, AccessSchema::maxDayPageSize);
    const bool truncated = static_cast<int64_t>(days.size()) > size;
    // The newest days, still ascending.
    const size_t first = truncated ? days.size() - static_cast<size_t>(size) : 0;
    std::vector<AccessThreadDay> timeline;
    timeline.reserve(days.size() - first);
    for (size_t i = first; i < days.size(); ++i) timeline.emplace_back(days[i]);

    const auto total = static_cast<int64_t>(days.size());
    return AccessThreadDetail(AccessSchema::version, summaryOf(std::move(*record), total, std::move(aliases)),
                              std::move(timeline), truncated, omitted(consent, {AccessScope::digests}));
}

}  // namespace morrowlake
