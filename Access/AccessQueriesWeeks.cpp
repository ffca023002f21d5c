// AccessQueries::weeks: the legacy weekly roll-ups, with the week-key check and the day keys
// of a range.
#include <charconv>
#include <cstdio>
#include <utility>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/WeekStore.hpp"

namespace morrowlake {

namespace {

constexpr int64_t defaultWeekPageSize = 26;

// A decimal integer with an optional leading plus sign, nothing else.
std::optional<int64_t> decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct WeekParts {
    int64_t year = 0;
    int64_t week = 0;
};

std::optional<WeekParts> weekParts(std::string_view value) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find('-', start);
        if (end == std::string_view::npos) end = value.size();
        if (end > start) pieces.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.size() != 2 || pieces[0].size() != 4) return std::nullopt;
    std::optional<int64_t> year = decimal(pieces[0]);
    if (!year || pieces[1].size() < 2 || pieces[1].front() != 'W') return std::nullopt;
    std::optional<int64_t> week = decimal(pieces[1].substr(1));
    if (!week || *week < 1 || *week > 53) return std::nullopt;
    return WeekParts{*year, *week};
}

// Stored keys are "%04d-W%02d"; a bound the check accepts in another spelling is compared in
// that form, or "2025-W7" would sort after every stored week of 2025.
std::string canonicalWeek(std::string_view value) {
    WeekParts parts = *weekParts(value);
    char key[32];
    std::snprintf(key, sizeof key, "%04lld-W%02lld", static_cast<long long>(parts.year),
                  static_cast<long long>(parts.week));
    return key;
}

}  // namespace

std::string AccessQueries::validateWeek(std::string_view value, std::string_view field) {
    if (weekParts(value)) return std::string(value);
    throw AccessError::badArgument(std::string(field) + " must be an ISO week as YYYY-Www, got “" +
                                   AccessError::shown(value) + "”.");
}

std::vector<std::string> AccessQueries::dayKeys(std::string_view from, std::string_view to,
                                                const Calendar& calendar) {
    std::optional<int> count = LocalDay::dayCount(from, to, calendar);
    if (!count || *count < 0) return {std::string(from), std::string(to)};
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(*count) + 1);
    for (int offset = 0; offset <= *count; ++offset) {
        if (std::optional<std::string> key = LocalDay::dayKey(offset, from, calendar)) keys.push_back(std::move(*key));
    }
    return keys;
}

AccessWeeksResponse AccessQueries::weeks(const std::optional<std::string>& from, const std::optional<std::string>& to,
                                         std::optional<int64_t> limit) const {
    const ExternalAccessSettings consent = gate();
    if (!consent.allows(AccessScope::digests)) {
        return AccessWeeksResponse(AccessSchema::version, {}, false, omitted(consent, {AccessScope::digests}));
    }
    std::optional<std::string> fromWeek, toWeek;
    if (from) fromWeek = canonicalWeek(validateWeek(*from, "from"));
    if (to) toWeek = canonicalWeek(validateWeek(*to, "to"));
    const int64_t size = pageSize(limit, defaultWeekPageSize, AccessSchema::maxWeekPageSize);

    std::vector<WeekRecord> rows = WeekStore(database_, clock_).weeks(fromWeek, toWeek);
    const bool truncated = static_cast<int64_t>(rows.size()) > size;
    // The newest weeks, still ascending; only they are decoded.
    const size_t first = truncated ? rows.size() - static_cast<size_t>(size) : 0;
    std::vector<AccessWeek> weeks;
    weeks.reserve(rows.size() - first);
    for (size_t i = first; i < rows.size(); ++i) {
        WeekRollup rollup = rows[i].rollup().value_or(WeekRollup::empty);
        std::vector<AccessWeekThread> threads(rollup.threads.begin(), rollup.threads.end());
        weeks.emplace_back(std::move(rows[i].isoWeek), std::move(rollup.headline), std::move(rollup.note),
                           std::move(threads), rows[i].createdAt);
    }
    return AccessWeeksResponse(AccessSchema::version, std::move(weeks), truncated,
                               omitted(consent, {AccessScope::digests}));
}

}  // namespace morrowlake
