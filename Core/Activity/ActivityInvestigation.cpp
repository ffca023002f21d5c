#include "Core/Activity/ActivityInvestigation.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

#include "Core/Agents/AgentTool.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Events/DeviceUsageHistory.hpp"
#include "Core/Events/PowerHistory.hpp"
#include "Core/Events/VPNHistory.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Foundation/HashCombine.hpp"
#include "Core/Foundation/HeapBytes.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Places/PlacePathMapper.hpp"
#include "Core/Places/TransientArtifacts.hpp"

namespace morrowlake {

namespace {

using Source = ActivitySlice::Source;

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isWebAddress(std::string_view document) {
    std::string head(document.substr(0, 8));
    for (char& c : head) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return startsWith(head, "http://") || startsWith(head, "https://");
}

ActivitySlice make(Source source, int64_t start, int64_t end, std::string app) {
    ActivitySlice slice;
    slice.source = source;
    slice.start = start;
    slice.end = end;
    slice.app = std::move(app);
    return slice;
}

std::string agentName(const std::string& tool) {
    if (std::optional<AgentTool> known = AgentTool::fromRawValue(tool)) return std::string(known->displayName());
    return tool;
}

struct Attribution {
    std::string path;
    std::string project;
    std::string unit;
};

// The folder, unit and project of a window's document; none for an address or a text that
// is not an absolute path.
std::optional<Attribution> documentAttribution(const std::string& document, ProjectUnitResolver& units) {
    if (isWebAddress(document)) return std::nullopt;
    std::string path = IgnoreRules::documentPath(document);
    if (!startsWith(path, "/")) return std::nullopt;
    path = units.repositoryPath(path);
    const std::string unit = units.unit(path);
    Attribution made;
    made.path = ActivityInvestigation::parentFolder(path);
    made.unit = unit == path ? made.path : unit;
    made.project = ActivityInvestigation::lastComponent(made.unit);
    return made;
}

// The texts of a window's focus slices, normalised; none for a window that gives none.
std::optional<ActivitySlice> focusTexts(const Event& event, const std::optional<WindowPayload>& payload,
                                        ProjectUnitResolver& units) {
    if (!payload || payload->hidden || payload->title.empty()) return std::nullopt;
    ActivitySlice slice = make(Source::focus, 0, 0, payload->app);
    slice.bundleID = event.source;
    slice.unit = std::string();
    if (payload->document) {
        if (std::optional<Attribution> folder = documentAttribution(*payload->document, units)) {
            slice.path = std::move(folder->path);
            slice.project = std::move(folder->project);
            slice.unit = std::move(folder->unit);
        }
    }
    if (payload->url) {
        std::optional<std::vector<std::string>> parts = ProjectUnitResolver::website(*payload->url);
        if (parts && !parts->empty()) {
            slice.website = (*parts)[0];
            if (parts->size() >= 2) {
                std::string project;
                for (size_t p = 1; p < parts->size(); ++p) project += (p > 1 ? "/" : "") + (*parts)[p];
                slice.project = std::move(project);
            }
        }
    }
    slice.normalizeTexts();
    return slice;
}

// Focus slices with their texts normalised.
void appendFocus(std::vector<ActivitySlice>& out, const std::vector<Event>& events, LocalDay::Range day, int64_t cap,
                 const std::vector<ActiveSpan>& spans, ProjectUnitResolver& units, WindowPayloads& payloads,
                 ActivityInvestigation::FocusTexts* memo) {
    if (spans.empty()) return;
    std::vector<const Event*> windows;
    for (const Event& event : events) {
        if (event.kind == EventKind::window) windows.push_back(&event);
    }
    std::stable_sort(windows.begin(), windows.end(), [](const Event* a, const Event* b) { return a->ts < b->ts; });
    // The day's spans follow one another without overlapping: a window's run then meets only
    // those from the first ending after its start, found by a search rather than a walk over
    // the whole day's spans for every window.
    bool ordered = true;
    for (size_t n = 1; n < spans.size() && ordered; ++n) ordered = spans[n].start >= spans[n - 1].end;
    std::optional<ActivitySlice> own;
    for (size_t i = 0; i < windows.size(); ++i) {
        const Event& event = *windows[i];
        const int64_t bound = i + 1 < windows.size() ? windows[i + 1]->ts : cap;
        const int64_t runEnd = std::min(
            {ActivityInvestigation::saturatingAdd(event.lastTs.value_or(event.ts), ActivityInvestigation::windowTailSeconds),
             bound, cap});
        const int64_t runStart = std::max(event.ts, day.start);
        if (runStart >= runEnd) continue;
        const std::optional<ActivitySlice>* texts = &own;
        if (memo) {
            texts = &memo->of(event, payloads, units);
        } else {
            own = focusTexts(event, payloads.of(event), units);
        }
        if (!*texts) continue;
        auto first = spans.begin();
        if (ordered)
            first = std::upper_bound(spans.begin(), spans.end(), runStart,
                                     [](int64_t value, const ActiveSpan& span) { return value < span.end; });
        for (auto span = first; span != spans.end(); ++span) {
            if (ordered && span->start >= runEnd) break;
            const int64_t start = std::max(span->start, runStart);
            const int64_t end = std::min(span->end, runEnd);
            if (start >= end) continue;
            ActivitySlice& slice = out.emplace_back(**texts);
            slice.start = start;
            slice.end = end;
        }
    }
}

void appendAgents(std::vector<ActivitySlice>& out, const std::vector<AgentWork>& agents, LocalDay::Range day,
                  int64_t nowSeconds, int64_t cap, ProjectUnitResolver& units) {
    for (const AgentWork& work : agents) {
        const int64_t start = std::max(work.startTs, day.start);
        int64_t end = work.endTs
                          ? *work.endTs
                          : std::min(ActivityInvestigation::saturatingAdd(work.lastTs, ActivityInvestigation::openAgentSeconds),
                                     nowSeconds);
        end = std::min(end, cap);
        if (start >= end) continue;
        std::string folder = startsWith(work.workdir, "/") || startsWith(work.workdir, "~")
                                 ? units.repositoryPath(work.workdir)
                                 : work.workdir;
        ActivitySlice slice = make(Source::agent, start, end, agentName(work.tool));
        std::string unit = units.unit(folder);
        slice.project = ActivityInvestigation::lastComponent(unit);
        slice.unit = std::move(unit);
        slice.path = std::move(folder);
        out.push_back(std::move(slice));
    }
}

void appendDevices(std::vector<ActivitySlice>& out, const std::vector<Event>& events, LocalDay::Range day, int64_t cap) {
    for (const DeviceUsageHistory::Interval& interval : DeviceUsageHistory::intervals(events)) {
        const int64_t start = std::max(interval.start, day.start);
        const int64_t end = std::min(interval.end, cap);
        if (end < start) continue;
        ActivitySlice slice = make(interval.usage.device == CaptureDevice::camera ? Source::camera : Source::microphone,
                                   start, end, interval.usage.app);
        slice.bundleID = interval.bundleID;
        out.push_back(std::move(slice));
    }
}

// With `folded`, the path the row's file was folded onto (its worktree's repository) and whether
// it lies below the row's root.
ActivityInvestigation::FileAttribution changeAttribution(const ChangeRow& row, ProjectUnitResolver& units,
                                                         std::pair<std::string, bool>* folded = nullptr) {
    // A root stored with a trailing slash ("/code/") must not give "/code//a.c", which would
    // never equal the standardised unit and so be attributed to the file itself.
    std::string_view stored = row.root;
    while (stored.size() > 1 && stored.back() == '/') stored.remove_suffix(1);
    std::string full = (stored == "/" ? std::string() : std::string(stored)) + "/" + row.path;
    if (startsWith(full, "/") || startsWith(full, "~")) full = units.repositoryPath(full, row.isDir);
    // The root is compared, and bounds the walk, in the same normalised form as the path.
    const std::string root = DirectoryLabel::normalize(row.root);
    std::optional<std::string> enclosing;
    if (!root.empty() && (full == root || startsWith(full, root == "/" ? root : root + "/"))) enclosing = root;
    // A file is never listed: its walk starts at its folder, while the folding kept its name.
    const bool endsInFile = !row.isDir && !row.path.empty() &&
                            ActivityInvestigation::lastComponent(full) == ActivityInvestigation::lastComponent(row.path);
    const std::string unit = units.unit(full, enclosing, !endsInFile);
    if (folded) *folded = {full, enclosing.has_value()};
    ActivityInvestigation::FileAttribution made;
    made.path = row.isDir ? full : ActivityInvestigation::parentFolder(full);
    made.unit = unit == full ? made.path : unit;
    made.project = ActivityInvestigation::lastComponent(made.unit);
    return made;
}

// What every file directly in one folder is credited to, learnt from its first file: a file's
// folder, unit and project follow from its folder alone, unless its name takes part (trimmed
// as a path's end, or a folder that does not keep the name as it folds).
struct FolderAttribution {
    bool usable = false;
    ActivityInvestigation::FileAttribution attribution;
};

// A file row's name when it is a plain last component that nothing trims; else empty.
std::string_view plainFileName(const ChangeRow& row) {
    if (row.isDir) return {};
    const size_t slash = row.path.rfind('/');
    std::string_view name = slash == std::string::npos ? std::string_view(row.path) : std::string_view(row.path).substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.back() == ' ' || name.back() == '\t') return {};
    return name;
}

// A change row's text in one cut, keyed without copying: the rows outlive the cut, and the
// root's long text is compared once per run of rows under it.
struct RowText {
    uint32_t root = 0;  // the root's place among the cut's distinct roots
    char kind = 0;      // 'd', 'f', or 0 for a folder of files
    std::string_view path;
    bool operator==(const RowText&) const = default;
};
struct RowTextHash {
    std::size_t operator()(const RowText& text) const noexcept {
        return hashCombine(std::hash<std::string_view>{}(text.path), (std::size_t{text.root} << 8) | std::size_t(text.kind));
    }
};

class CutRoots {
public:
    uint32_t of(const std::string& root) {
        if (last_ && *last_ == root) return lastID_;
        auto [it, fresh] = ids_.try_emplace(root, static_cast<uint32_t>(ids_.size()));
        last_ = &it->first;
        lastID_ = it->second;
        return lastID_;
    }

private:
    std::unordered_map<std::string_view, uint32_t> ids_;
    const std::string_view* last_ = nullptr;
    uint32_t lastID_ = 0;
};

// The folder's attribution where its files share it, else the file's own in `own`.
const ActivityInvestigation::FileAttribution& throughFolder(
    const ChangeRow& row, uint32_t root, ProjectUnitResolver& units,
    std::unordered_map<RowText, FolderAttribution, RowTextHash>& folders, ActivityInvestigation::FileAttribution& own) {
    const std::string_view name = plainFileName(row);
    if (name.empty()) return own = ActivityInvestigation::fileAttribution(row, units);
    auto [it, fresh] = folders.try_emplace(RowText{root, 0, std::string_view(row.path).substr(0, row.path.size() - name.size())});
    if (!fresh) {
        if (it->second.usable) return it->second.attribution;
        return own = ActivityInvestigation::fileAttribution(row, units);
    }
    std::pair<std::string, bool> folded;
    ActivitySlice texts;
    ActivityInvestigation::FileAttribution made = changeAttribution(row, units, &folded);
    const std::string& full = folded.first;
    const std::string expected = made.path == "/" ? "/" + std::string(name) : made.path + "/" + std::string(name);
    // The name ends the folded path as it was, the walk started at the folder, and the path
    // is already standard, so the unit names the folder's boundary or the file itself.
    const bool usable = folded.second && full == expected && !TransientArtifacts::worktreeSegment(PathText::components(full)) &&
                        PlacePathMapper::standardized(IgnoreRules::documentPath(full)) == full;
    texts.path = std::move(made.path);
    texts.unit = std::move(made.unit);
    texts.project = std::move(made.project);
    texts.normalizeTexts();
    own = {std::move(texts.path), std::move(*texts.unit), std::move(texts.project)};
    if (!usable) return own;
    it->second = {true, std::move(own)};
    return it->second.attribution;
}

// Made in place: a heavy day's list would otherwise move each of its slices once more.
void fillChangeSlice(ActivitySlice& slice, const ChangeRow& row, int64_t count, const std::string& path,
                     const std::string& unit, const std::string& project) {
    slice.source = Source::changes;
    slice.start = row.bucketTs;
    slice.end = row.bucketTs;
    slice.path = path;
    slice.unit = unit;
    slice.project = project;
    slice.changes = count;
}

ActivitySlice changeSliceOf(const ChangeRow& row, int64_t count, const std::string& path, const std::string& unit,
                            const std::string& project) {
    ActivitySlice slice;
    fillChangeSlice(slice, row, count, path, unit, project);
    return slice;
}

}  // namespace

int64_t ActivityInvestigation::saturatingAdd(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

std::string ActivityInvestigation::parentFolder(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string();
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string ActivityInvestigation::lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const std::optional<ActivitySlice>& ActivityInvestigation::FocusTexts::of(const Event& window, WindowPayloads& payloads,
                                                                          ProjectUnitResolver& units) {
    static const std::optional<ActivitySlice> none;
    if (!window.payload) return none;
    key_.assign(window.source).append(1, '\0').append(*window.payload);
    if (auto found = met_.find(key_); found != met_.end()) return found->second;
    if (Map::node_type node = earlier_.extract(key_)) return met_.insert(std::move(node)).position->second;
    return met_.emplace(key_, focusTexts(window, payloads.of(window), units)).first->second;
}

ActivityInvestigation::FocusTexts ActivityInvestigation::FocusTexts::handedOn() && {
    FocusTexts next;
    next.earlier_ = std::move(met_);
    return next;
}

size_t ActivityInvestigation::FocusTexts::approximateBytes() const {
    // A node's own bookkeeping besides its value, its bucket's share included.
    constexpr size_t nodeOverhead = 48;
    size_t bytes = heapBytes(key_);
    for (const Map* map : {&met_, &earlier_}) {
        for (const auto& [key, texts] : *map) {
            bytes += nodeOverhead + sizeof(Map::value_type) + heapBytes(key);
            if (!texts) continue;
            for (const std::string* text : {&texts->app, &texts->bundleID, &texts->website, &texts->path, &texts->project})
                bytes += heapBytes(*text);
            if (texts->unit) bytes += heapBytes(*texts->unit);
        }
    }
    return bytes;
}

std::vector<ActivitySlice> ActivityInvestigation::activitySlices(std::string_view dayKey, const std::vector<Event>& events,
                                                                 const std::vector<AgentWork>& agents, Instant now,
                                                                 std::optional<int64_t> heartbeat, ProjectUnitResolver& units,
                                                                 const Calendar& calendar, WindowPayloads* payloads,
                                                                 FocusTexts* focus) {
    const std::optional<LocalDay::Range> day = LocalDay::range(dayKey, calendar);
    if (!day) return {};
    const int64_t nowSeconds = unixSeconds(now);
    const int64_t cap = std::min(day->end, nowSeconds);
    const std::vector<ActiveSpan> spans = DayStatsBuilder::spans(events, *day, nowSeconds, heartbeat);

    std::vector<ActivitySlice> out;
    out.reserve(agents.size() + 64);
    WindowPayloads own;
    appendFocus(out, events, *day, cap, spans, units, payloads ? *payloads : own, focus);
    const size_t focusSlices = out.size();
    appendAgents(out, agents, *day, nowSeconds, cap, units);
    appendDevices(out, events, *day, cap);
    std::vector<ActivitySlice> context = contextSlices(events, *day, cap, spans);
    out.insert(out.end(), std::make_move_iterator(context.begin()), std::make_move_iterator(context.end()));
    for (size_t n = focusSlices; n < out.size(); ++n) out[n].normalizeTexts();
    return out;
}

std::vector<ActivitySlice> ActivityInvestigation::slices(std::string_view dayKey, const std::vector<Event>& events,
                                                         const std::vector<ChangeRow>& changes,
                                                         const std::vector<AgentWork>& agents, Instant now,
                                                         std::optional<int64_t> heartbeat, ProjectUnitResolver& units,
                                                         const Calendar& calendar) {
    if (!LocalDay::range(dayKey, calendar)) return {};
    std::vector<ActivitySlice> out = activitySlices(dayKey, events, agents, now, heartbeat, units, calendar);
    std::vector<ActivitySlice> cut = changeSlices(changes, units);
    out.reserve(out.size() + cut.size());
    out.insert(out.end(), std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
    return out;
}

void ActivityInvestigation::changeKey(const ChangeRow& row, std::string& key) {
    key.assign(row.root).append(1, '\0').append(row.path).append(1, row.isDir ? 'd' : 'f');
}

ActivityInvestigation::FileAttribution ActivityInvestigation::fileAttribution(const ChangeRow& row,
                                                                             ProjectUnitResolver& units) {
    ActivitySlice texts;
    FileAttribution made = changeAttribution(row, units);
    texts.path = std::move(made.path);
    texts.unit = std::move(made.unit);
    texts.project = std::move(made.project);
    texts.normalizeTexts();
    return {std::move(texts.path), std::move(*texts.unit), std::move(texts.project)};
}

std::optional<ActivitySlice> ActivityInvestigation::changeSlice(const ChangeRow& row, const FileAttribution& file) {
    const int64_t count = saturatingAdd(row.here, row.away);
    if (count < 1) return std::nullopt;
    return changeSliceOf(row, count, file.path, file.unit, file.project);
}

std::vector<ActivitySlice> ActivityInvestigation::changeSlices(const std::vector<ChangeRow>& changes,
                                                               ProjectUnitResolver& units) {
    // A day has many buckets of one file: its attribution is worked out once, and later
    // buckets copy it from the file's first slice rather than from a second copy kept here.
    // Most files share their folder's attribution: those are credited through the folder
    // alone, and only the others are remembered one by one.
    std::vector<ActivitySlice> out;
    out.reserve(changes.size());
    std::unordered_map<RowText, size_t, RowTextHash> seen;
    std::unordered_map<RowText, FolderAttribution, RowTextHash> folders;
    CutRoots roots;
    FileAttribution own;
    for (const ChangeRow& row : changes) {
        const int64_t count = saturatingAdd(row.here, row.away);
        if (count < 1) continue;
        const uint32_t root = roots.of(row.root);
        if (const std::string_view name = plainFileName(row); !name.empty()) {
            auto folder = folders.find(RowText{root, 0, std::string_view(row.path).substr(0, row.path.size() - name.size())});
            if (folder != folders.end() && folder->second.usable) {
                const FileAttribution& shared = folder->second.attribution;
                fillChangeSlice(out.emplace_back(), row, count, shared.path, shared.unit, shared.project);
                continue;
            }
        }
        if (auto [it, isNew] = seen.try_emplace(RowText{root, row.isDir ? 'd' : 'f', row.path}, out.size()); !isNew) {
            // Room for every row is reserved: the first slice stays where it is.
            ActivitySlice& slice = out.emplace_back();
            const ActivitySlice& first = out[it->second];
            fillChangeSlice(slice, row, count, first.path, *first.unit, first.project);
        } else {
            const FileAttribution& file = throughFolder(row, root, units, folders, own);
            fillChangeSlice(out.emplace_back(), row, count, file.path, file.unit, file.project);
        }
    }
    return out;
}

std::vector<ActivitySlice> ActivityInvestigation::slices(std::string_view dayKey, const std::vector<Event>& events,
                                                         const std::vector<ChangeRow>& changes,
                                                         const std::vector<AgentWork>& agents, Instant now,
                                                         std::optional<int64_t> heartbeat, ProjectBoundaries boundaries,
                                                         const Calendar& calendar) {
    ProjectUnitResolver units(std::move(boundaries));
    return slices(dayKey, events, changes, agents, now, heartbeat, units, calendar);
}

int64_t ActivityInvestigation::duration(const std::vector<ActivitySlice>& slices, ActivitySlice::Source source) {
    std::vector<std::pair<int64_t, int64_t>> intervals;
    for (const ActivitySlice& slice : slices) {
        if (slice.source == source && slice.start < slice.end) intervals.emplace_back(slice.start, slice.end);
    }
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int64_t covered = std::numeric_limits<int64_t>::min();
    int64_t total = 0;
    for (const auto& [start, end] : intervals) {
        const int64_t from = std::max(covered, start);
        int64_t length = 0;
        if (end > from) {
            // In unsigned arithmetic: the difference of two 64-bit values may not fit in one.
            const uint64_t difference = static_cast<uint64_t>(end) - static_cast<uint64_t>(from);
            length = difference > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                 : static_cast<int64_t>(difference);
        }
        total = saturatingAdd(total, length);
        covered = std::max(covered, end);
    }
    return total;
}

std::vector<ActivitySlice> ActivityInvestigation::contextSlices(const std::vector<Event>& events, LocalDay::Range range,
                                                                int64_t cap, const std::vector<ActiveSpan>& presence) {
    std::vector<ActivitySlice> out;
    for (const PowerHistory::Interval& interval : PowerHistory::intervals(events)) {
        const int64_t start = std::max(interval.start, range.start);
        const int64_t end = std::min(interval.end, cap);
        if (end < start) continue;
        const PowerPayload::State state = interval.power.state;
        if (state != PowerPayload::State::keptAwake && state != PowerPayload::State::screenOn) continue;
        const std::string app = interval.power.app.value_or(DeviceUsagePayload::unknownApp);
        if (state == PowerPayload::State::keptAwake) {
            ActivitySlice slice = make(Source::awake, start, end, app);
            slice.bundleID = interval.bundleID;
            out.push_back(std::move(slice));
            continue;
        }
        for (const auto& [pieceStart, pieceEnd] : subtract(presence, start, end)) {
            ActivitySlice slice = make(Source::passive, pieceStart, pieceEnd, app);
            slice.bundleID = interval.bundleID;
            out.push_back(std::move(slice));
        }
    }
    for (const VPNHistory::Interval& interval : VPNHistory::intervals(events)) {
        const int64_t start = std::max(interval.start, range.start);
        const int64_t end = std::min(interval.end, cap);
        if (end < start) continue;
        ActivitySlice slice = make(Source::vpn, start, end, interval.vpn.label());
        if (interval.vpn.allTraffic) slice.detail = *interval.vpn.allTraffic ? "All traffic" : "Only some traffic";
        out.push_back(std::move(slice));
    }
    return out;
}

std::vector<std::pair<int64_t, int64_t>> ActivityInvestigation::subtract(const std::vector<ActiveSpan>& spans,
                                                                         int64_t start, int64_t end) {
    std::vector<std::pair<int64_t, int64_t>> pieces{{start, end}};
    for (const ActiveSpan& span : spans) {
        std::vector<std::pair<int64_t, int64_t>> next;
        next.reserve(pieces.size() + 1);
        for (const auto& piece : pieces) {
            if (span.start < piece.second && piece.first < span.end) {
                if (piece.first < span.start) next.emplace_back(piece.first, span.start);
                if (piece.second > span.end) next.emplace_back(span.end, piece.second);
            } else {
                next.push_back(piece);
            }
        }
        pieces = std::move(next);
    }
    std::erase_if(pieces, [](const auto& piece) { return piece.first >= piece.second; });
    return pieces;
}

std::vector<ActivitySlice> ActivityInvestigation::presenceSlices(const std::vector<ActiveSpan>& spans) {
    std::vector<ActivitySlice> out;
    out.reserve(spans.size());
    for (const ActiveSpan& span : spans) out.push_back(make(Source::presence, span.start, span.end, ActivitySlice::presenceApp));
    return out;
}

std::vector<ActivitySlice> ActivityInvestigation::wifiSlices(const WiFiHistory& wifi, LocalDay::Range dayRange,
                                                             int64_t now) {
    std::vector<ActivitySlice> out;
    for (const WiFiHistory::Interval& interval : wifi.intervals) {
        if (interval.network.state != WiFiPayload::State::connected || !interval.network.ssid) continue;
        const int64_t start = std::max(interval.firstSeen, dayRange.start);
        const int64_t end = std::min({interval.lastSeen, dayRange.end, now});
        if (end < start) continue;
        ActivitySlice slice = make(Source::wifi, start, end, *interval.network.ssid);
        slice.normalizeTexts();
        out.push_back(std::move(slice));
    }
    return out;
}

}  // namespace morrowlake
