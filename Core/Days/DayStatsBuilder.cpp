#include "Core/Days/DayStatsBuilder.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "Core/Agents/AgentWork.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/FilePayload.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Events/WindowPayloads.hpp"
#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace {

Instant instantAt(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

// Halves away from zero.
int64_t roundedMinutes(double seconds) { return static_cast<int64_t>(std::llround(seconds / 60.0)); }

using FolderKey = DayStatsBuilder::ChangeTotals::Folder;
using FolderView = DayStatsBuilder::ChangeTotals::FolderView;
using FolderOrder = DayStatsBuilder::ChangeTotals::FolderOrder;

// ChangeRow::directory() without the copy.
std::string_view folderOf(const ChangeRow& row) {
    if (row.isDir) return row.path;
    const size_t slash = row.path.rfind('/');
    return slash == std::string::npos ? std::string_view() : std::string_view(row.path).substr(0, slash);
}

// A change row's folder while the totals are summed: its root's place among the roots met,
// and the folder's text in the row.
struct CountedFolder {
    uint32_t root = 0;
    std::string_view folder;
    bool operator==(const CountedFolder&) const = default;
};

struct CountedFolderHash {
    std::size_t operator()(const CountedFolder& key) const noexcept {
        return hashCombine(std::hash<std::string_view>{}(key.folder), key.root);
    }
};

struct AppTotal {
    std::string name;  // from the day's first window event of the application
    int64_t seconds = 0;
};

}  // namespace

namespace {

// The calendar's answers for one local day, asked once per day rather than once per hour
// piece: its midnight, where the next day starts, and the local hour at and through each
// whole hour after that midnight.
class DayHours {
public:
    explicit DayHours(const Calendar& calendar) : calendar_(calendar) {}

    // The midnight of the day holding `at`, as startOfDay gives it.
    std::optional<int64_t> midnight(int64_t at) {
        if (day_ && at >= day_->start && at < day_->end) return day_->start;
        day_.reset();
        std::optional<Instant> start = calendar_.startOfDay(instantAt(at));
        if (!start) return std::nullopt;
        const int64_t m = unixSeconds(*start);
        // Kept only when the next day's start is known and the day's last second maps back.
        if (std::optional<Instant> next = calendar_.startOfDay(instantAt(m + 26 * 3600))) {
            const int64_t end = unixSeconds(*next);
            std::optional<Instant> last = end > m && at < end ? calendar_.startOfDay(instantAt(end - 1)) : std::nullopt;
            if (last && unixSeconds(*last) == m) {
                day_ = Day{m, end, {}};
                day_->hours.resize(static_cast<size_t>((end - m + 3599) / 3600));
            }
        }
        return m;
    }

    // The local hour at `at`, a second of the day last given by `midnight`.
    int hour(int64_t at) {
        if (!day_) return hourAt(at);
        const int64_t offset = at - day_->start;
        const auto index = static_cast<size_t>(offset / 3600);
        if (index >= day_->hours.size()) return hourAt(at);
        std::optional<Hour>& known = day_->hours[index];
        if (!known) {
            const int64_t from = day_->start + static_cast<int64_t>(index) * 3600;
            const int64_t last = std::min(from + 3600, day_->end) - 1;
            const int first = hourAt(from);
            known = Hour{first, hourAt(last) == first};
        }
        // An hour whose ends read alike is that hour throughout (zones move clocks at most
        // once an hour); otherwise each second is asked.
        if (known->whole || offset % 3600 == 0) return known->first;
        return hourAt(at);
    }

private:
    struct Hour {
        int first = 0;
        bool whole = false;
    };
    struct Day {
        int64_t start = 0;
        int64_t end = 0;
        std::vector<std::optional<Hour>> hours;
    };

    int hourAt(int64_t at) const { return calendar_.components(instantAt(at)).hour; }

    const Calendar& calendar_;
    std::optional<Day> day_;
};

}  // namespace

std::vector<int64_t> DayStatsBuilder::minutesByHour(const std::vector<ActiveSpan>& spans, const Calendar& calendar) {
    std::vector<int64_t> seconds(24, 0);
    DayHours hours(calendar);
    for (const ActiveSpan& span : spans) {
        int64_t cursor = span.start;
        while (cursor < span.end) {
            std::optional<int64_t> midnight = hours.midnight(cursor);
            const int64_t m = midnight ? *midnight : cursor;
            const int64_t boundary = m + (std::max<int64_t>(0, cursor - m) / 3600 + 1) * 3600;
            const int64_t pieceEnd = std::min(boundary, span.end);
            if (pieceEnd - cursor < 1) break;
            const int hour = std::clamp(hours.hour(cursor), 0, 23);
            seconds[static_cast<size_t>(hour)] += pieceEnd - cursor;
            cursor = pieceEnd;
        }
    }
    for (int64_t& value : seconds) value /= 60;
    return seconds;
}

DayStatsBuilder::ChangeTotals DayStatsBuilder::changeTotals(const std::vector<ChangeRow>& changes) {
    ChangeTotals totals;
    totals.any = !changes.empty();
    totals.fingerprint = DayFingerprint::make({}, changes, {});
    const std::string rootItself = DirectoryLabel::rootItself;
    // Summed under views of the rows' texts, hashed (a heavy day's thousands of folders under
    // long roots made each ordered lookup compare the root again and again); the folders are
    // copied and ordered once at the end.
    std::vector<std::string_view> roots;
    std::unordered_map<CountedFolder, int64_t, CountedFolderHash> counted;
    counted.reserve(changes.size() / 4 + 16);
    auto last = counted.end();
    uint32_t root = 0;
    for (const ChangeRow& row : changes) {
        const int64_t n = row.here + row.away;
        if (n < 1) continue;
        totals.fileChanges += n;
        std::string_view folder = folderOf(row);
        if (folder.empty()) folder = rootItself;
        if (roots.empty() || roots[root] != row.root) {
            auto known = std::find(roots.begin(), roots.end(), std::string_view(row.root));
            root = static_cast<uint32_t>(known - roots.begin());
            if (known == roots.end()) roots.emplace_back(row.root);
            last = counted.end();
        }
        // Rows come ordered by bucket, root and path, so a folder's rows mostly follow one another.
        if (last == counted.end() || last->first.folder != folder) last = counted.try_emplace(CountedFolder{root, folder}, 0).first;
        last->second += n;
    }
    std::vector<std::pair<FolderView, int64_t>> ordered;
    ordered.reserve(counted.size());
    for (const auto& [key, count] : counted) ordered.emplace_back(FolderView{roots[key.root], key.folder}, count);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, count] : ordered)
        totals.folders.emplace_hint(totals.folders.end(), FolderKey{std::string(key.first), std::string(key.second)}, count);
    totals.directories = directories(totals.folders);
    return totals;
}

std::vector<DayStats::DirectoryStat> DayStatsBuilder::directories(const std::map<FolderKey, int64_t, FolderOrder>& folders) {
    // Only the folders that can make the list are labelled (a heavy day has thousands): those
    // counted at least as often as its last place, ties and all. A label's root part rests on
    // every root of the folders, so each other root is labelled beside them, then left out.
    std::vector<int64_t> counts;
    counts.reserve(folders.size());
    for (const auto& [key, count] : folders)
        if (count >= 1) counts.push_back(count);
    int64_t least = 1;
    if (counts.size() > DayStats::maxListEntries) {
        const auto last = counts.begin() + static_cast<std::ptrdiff_t>(DayStats::maxListEntries - 1);
        std::nth_element(counts.begin(), last, counts.end(), std::greater<>());
        least = *last;
    }
    std::vector<FolderKey> pairs;
    std::vector<int64_t> listedCounts;
    std::vector<std::string_view> otherRoots;
    std::optional<std::string_view> root;
    bool rootListed = false;
    for (const auto& [key, count] : folders) {
        if (count < 1) continue;
        if (!root || *root != key.first) {
            if (root && !rootListed) otherRoots.push_back(*root);
            root = key.first;
            rootListed = false;
        }
        if (count < least) continue;
        pairs.push_back(key);
        listedCounts.push_back(count);
        rootListed = true;
    }
    if (root && !rootListed) otherRoots.push_back(*root);
    const size_t listedCount = pairs.size();
    for (std::string_view other : otherRoots) pairs.emplace_back(std::string(other), DirectoryLabel::rootItself);
    const std::vector<std::string> labels = DirectoryLabel::labels(pairs);
    std::vector<DayStats::DirectoryStat> listed;
    listed.reserve(listedCount);
    for (size_t i = 0; i < listedCount; ++i) listed.emplace_back(labels[i], listedCounts[i]);
    return DayStats::ranked(std::move(listed), DayStats::maxListEntries);
}

DayStats DayStatsBuilder::build(const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
                                const std::vector<ActiveSpan>& spans, int64_t pollSeconds,
                                const Calendar& calendar) {
    return buildFromTotals(events, changeTotals(changes), spans, pollSeconds, calendar);
}

DayStats DayStatsBuilder::buildFromTotals(const std::vector<Event>& events, const ChangeTotals& changes,
                                          const std::vector<ActiveSpan>& spans, int64_t pollSeconds,
                                          const Calendar& calendar, WindowPayloads* payloads,
                                          const DayFingerprint* eventsFingerprint) {
    DayFingerprint fingerprint = eventsFingerprint ? *eventsFingerprint : DayFingerprint::make(events);
    fingerprint.merge(changes.fingerprint);
    std::optional<int64_t> eventsMaxTs;
    if (!events.empty() || changes.any) eventsMaxTs = fingerprint.maxTs;

    int64_t activeSeconds = 0, longest = 0;
    std::optional<int64_t> firstTs, lastTs;
    for (const ActiveSpan& span : spans) {
        activeSeconds += span.seconds();
        longest = std::max(longest, span.seconds());
        firstTs = firstTs ? std::min(*firstTs, span.start) : span.start;
        lastTs = lastTs ? std::max(*lastTs, span.end) : span.end;
    }

    // Ordered maps: equal entries always come out in one order.
    std::map<std::string, AppTotal> apps;
    std::map<std::string, int64_t> prompts;
    std::map<FolderKey, int64_t, FolderOrder> folders;
    std::set<FolderKey> noisy;
    int64_t hiddenSeconds = 0, windowEvents = 0, windowSamples = 0, fileChanges = 0;
    const std::string rootItself = DirectoryLabel::rootItself;
    // A window seen again later in the day has the same payload text: it is read once.
    WindowPayloads own;
    WindowPayloads& decoded = payloads ? *payloads : own;

    for (const Event& event : events) {
        switch (event.kind.value) {
        case EventKind::window: {
            windowEvents += 1;
            windowSamples += event.samples.value_or(1);
            const int64_t credited = std::max<int64_t>(0, event.lastTs.value_or(event.ts) - event.ts) + pollSeconds;
            // The application name of a titled window; none for a hidden one.
            const std::optional<WindowPayload>& payload = decoded.of(event);
            if (!payload || payload->title.empty()) {
                hiddenSeconds += credited;
                break;
            }
            auto [entry, inserted] = apps.try_emplace(event.source);
            if (inserted) entry->second.name = payload->app.empty() ? event.source : payload->app;
            entry->second.seconds += credited;
            break;
        }
        case EventKind::prompt:
            prompts[event.source] += 1;
            break;
        case EventKind::file: {
            const int64_t n = event.samples.value_or(0);
            fileChanges += n;
            std::optional<FilePayload> payload = event.decodePayload<FilePayload>();
            FolderKey key{payload ? payload->root : std::string(), event.key ? *event.key : rootItself};
            if (payload && payload->noisy) noisy.insert(key);
            folders[std::move(key)] += n;
            break;
        }
        default:
            break;
        }
    }

    fileChanges += changes.fileChanges;
    // Folders of old file events are labelled together with the change rows' folders.
    std::vector<DayStats::DirectoryStat> topDirectories;
    if (!folders.empty()) {
        for (const auto& [key, count] : changes.folders) folders[key] += count;
        topDirectories = directories(folders);
    } else {
        topDirectories = changes.directories ? *changes.directories : directories(changes.folders);
    }

    int64_t windowSeconds = hiddenSeconds;
    for (const auto& [key, total] : apps) windowSeconds += total.seconds;
    double ratio = 1.0;
    if (activeSeconds >= 1 && activeSeconds < windowSeconds) {
        ratio = static_cast<double>(activeSeconds) / static_cast<double>(windowSeconds);
    }

    std::vector<DayStats::AppStat> topApps;
    for (const auto& [bundleID, total] : apps) {
        if (total.seconds <= 0) continue;
        const int64_t minutes = std::max<int64_t>(1, roundedMinutes(ratio * static_cast<double>(total.seconds)));
        topApps.emplace_back(total.name, bundleID, minutes);
    }

    return DayStats(DayStats::currentSchema, eventsMaxTs, fingerprint, activeSeconds / 60,
                    minutesByHour(spans, calendar), firstTs, lastTs, static_cast<int64_t>(spans.size()),
                    longest / 60, windowEvents, windowSamples,
                    std::max<int64_t>(0, roundedMinutes(ratio * static_cast<double>(hiddenSeconds))),
                    std::move(topApps), std::move(prompts), fileChanges, std::move(topDirectories),
                    static_cast<int64_t>(noisy.size()))
        .fitted(DayStats::maxEncodedBytes);
}

DayStats DayStatsBuilder::build(std::string_view dayKey, const std::vector<Event>& events,
                                const std::vector<ChangeRow>& changes, Instant now, int64_t pollSeconds,
                                const Calendar& calendar, std::optional<int64_t> heartbeat) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar);
    if (!range) return DayStats::empty();
    return build(events, changes, spans(events, *range, unixSeconds(now), heartbeat), pollSeconds, calendar);
}

}  // namespace morrowlake
