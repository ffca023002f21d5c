// AccessQueries::search: a word or phrase in the legacy digest records.
#include <algorithm>
#include <map>
#include <utility>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/CaptureRules/TextFold.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Days/ThreadRegistry.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

namespace {

constexpr int defaultSearchDays = 365;

// Undated first; then the newest day; within one day (or among the undated) by kind.
bool comesBefore(const AccessSearchHit& a, const AccessSearchHit& b) {
    if (!a.date && b.date) return true;
    if (a.date && !b.date) return false;
    if (a.date && b.date && *a.date != *b.date) return *a.date > *b.date;
    return a.kind < b.kind;
}

}  // namespace

std::vector<AccessSearchHit> AccessQueries::searchDigests(const std::string& needle,
                                                          const std::pair<std::string, std::string>& range) const {
    const std::string folded = TextFold::fold(needle);
    auto matches = [&](std::string_view text) { return TextFold::fold(text).find(folded) != std::string::npos; };
    std::vector<AccessSearchHit> hits;

    ThreadRegistry registry(database_, clock_);
    std::vector<ThreadRecord> threads = registry.allThreads();
    std::sort(threads.begin(), threads.end(), [](const ThreadRecord& a, const ThreadRecord& b) { return a.id < b.id; });
    std::map<std::string, std::string> names;
    for (const ThreadRecord& thread : threads) {
        names[thread.id] = thread.name;
        if (matches(thread.name)) hits.emplace_back("thread", std::nullopt, thread.id, thread.name, thread.name);
    }
    auto nameOf = [&](const std::string& id) -> std::optional<std::string> {
        auto found = names.find(id);
        if (found == names.end()) return std::nullopt;
        return found->second;
    };
    for (auto& [threadID, name] : registry.allAliases()) {
        if (matches(name)) hits.emplace_back("thread_alias", std::nullopt, threadID, nameOf(threadID), name);
    }
    // Oldest first here; the stable sort by date puts the newest day first and keeps the
    // thread order within a day.
    for (const ThreadDay& day : registry.threadDays(range.first, range.second)) {
        if (matches(day.summary)) hits.emplace_back("thread_day", day.date, day.threadID, nameOf(day.threadID), day.summary);
        for (const std::string& line : day.evidence) {
            if (matches(line)) hits.emplace_back("evidence", day.date, day.threadID, nameOf(day.threadID), line);
        }
    }
    for (const DayRecord& day : DayStore(database_, clock_).days(range.first, range.second)) {
        if (day.dayNote && matches(*day.dayNote)) {
            hits.emplace_back("day_note", day.date, std::nullopt, std::nullopt, *day.dayNote);
        }
    }
    return hits;
}

AccessSearchResponse AccessQueries::search(std::string_view q, const std::optional<std::string>& from,
                                           const std::optional<std::string>& to, std::optional<int64_t> limit) const {
    const ExternalAccessSettings consent = gate();
    std::string query = UnicodeTrim::trimmingWhitespaceAndNewlines(q);
    if (Trim::characterCount(query) < 2) throw AccessError::badArgument("q must be at least 2 characters.");
    std::pair<std::string, std::string> range = dayRange(from, to, defaultSearchDays);
    const int64_t size = pageSize(limit, AccessSchema::defaultSearchResults, AccessSchema::maxSearchResults);

    std::vector<AccessSearchHit> hits;
    std::vector<std::string> searched;
    if (consent.allows(AccessScope::digests)) {
        searched = {"threads", "thread_aliases", "thread_days", "evidence", "day_notes"};
        hits = searchDigests(query, range);
    }
    std::stable_sort(hits.begin(), hits.end(), comesBefore);
    const bool truncated = static_cast<int64_t>(hits.size()) > size;
    if (truncated) hits.resize(static_cast<size_t>(size));
    return AccessSearchResponse(AccessSchema::version, std::move(query), std::move(range.first),
                                std::move(range.second), std::move(hits), truncated, std::move(searched),
                                omitted(consent, {AccessScope::digests}));
}

}  // namespace morrowlake
