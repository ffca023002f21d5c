#include "Core/Places/PlaceTreeBuilder.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Core/Agents/AgentTool.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Events/FilePayload.hpp"

namespace morrowlake {

namespace {

using Span = PlaceTreeBuilder::Span;

// Sorted by start, overlapping and touching spans merged, empty ones dropped: each moment
// then counts once and a clip is a binary search.
std::vector<Span> disjointSpans(const std::vector<Span>& spans) {
    std::vector<Span> sorted;
    sorted.reserve(spans.size());
    for (const Span& span : spans)
        if (span.end > span.start) sorted.push_back(span);
    std::sort(sorted.begin(), sorted.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const Span& span : sorted) {
        if (!merged.empty() && span.start <= merged.back().end) merged.back().end = std::max(merged.back().end, span.end);
        else merged.push_back(span);
    }
    return merged;
}

// The non-empty pieces of [start, end) inside the disjoint spans.
std::vector<Span> clipped(int64_t start, int64_t end, const std::vector<Span>& spans) {
    std::vector<Span> pieces;
    auto it = std::upper_bound(spans.begin(), spans.end(), start, [](int64_t value, const Span& span) { return value < span.end; });
    for (; it != spans.end() && it->start < end; ++it) {
        int64_t from = std::max(it->start, start);
        int64_t to = std::min(it->end, end);
        if (to > from) pieces.push_back({from, to});
    }
    return pieces;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        result += parts[i];
    }
    return result;
}

std::vector<std::string> distinctInOrder(const std::vector<std::string>& texts) {
    std::vector<std::string> distinct;
    std::unordered_set<std::string> seen;
    for (const std::string& text : texts)
        if (seen.insert(text).second) distinct.push_back(text);
    return distinct;
}

bool isWebAddress(std::string_view text) {
    std::string head(text.substr(0, 8));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.starts_with("http://") || head.starts_with("https://");
}

std::string lastComponent(const std::string& path) {
    std::vector<std::string> parts = PlacePathMapper::splitPath(path);
    return parts.empty() ? path : parts.back();
}

ChangeRow legacyRow(const Event& event) {
    ChangeRow row;
    row.bucketTs = event.ts;
    if (std::optional<FilePayload> payload = event.decodePayload<FilePayload>()) row.root = payload->root;
    row.path = (!event.key || *event.key == ".") ? std::string() : *event.key;
    row.isDir = true;
    row.here = event.samples.value_or(0);
    return row;
}

struct RootForm {
    std::string label;
    std::string path;                     // normalised
    std::vector<std::string> components;  // of its standardized form
};

// Every root label is a boundary; below them the ranked children are tested depth first,
// in orderedChildren order, so which folders the visit limit leaves out is reproducible.
void markBoundaries(PlaceTree& tree, const std::map<std::string, std::string>& rootsByLabel, ProjectUnitResolver& units) {
    struct Entry {
        std::vector<std::string> path;
        std::string folder;
        std::string root;
    };
    std::vector<Entry> stack;
    for (const auto& [label, rootPath] : rootsByLabel) {
        if (!tree.node({label})) continue;
        tree.markBoundary({label});
        stack.push_back({{label}, rootPath, rootPath});
    }
    int visited = 0;
    while (!stack.empty() && visited < PlaceTreeBuilder::maximumMarkingVisits) {
        Entry entry = std::move(stack.back());
        stack.pop_back();
        if (entry.path.size() >= PlaceTreeBuilder::maximumMarkingDepth) continue;
        const PlaceTree::Node* node = tree.node(entry.path);
        if (!node) continue;
        std::vector<std::vector<std::string>> marks;
        std::vector<Entry> children;
        for (const PlaceTree::Node* child : node->orderedChildren()) {
            if (child->rank <= 0) continue;
            if (++visited >= PlaceTreeBuilder::maximumMarkingVisits) break;
            Entry next{entry.path, PlacePathMapper::joinPath(entry.folder, child->name), entry.root};
            next.path.push_back(child->name);
            if (!DirectoryLabel::normalize(next.folder).empty() && units.isBoundary(next.folder, entry.root))
                marks.push_back(next.path);
            children.push_back(std::move(next));
        }
        // Marked after the loop: `node` points into the tree.
        for (const auto& path : marks) tree.markBoundary(path);
        // Pushed in reverse so the heaviest child is visited first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
    }
}

}  // namespace

int PlaceTreeBuilder::slotCount(int64_t dayStart, std::optional<int64_t> dayEnd) {
    if (!dayEnd || *dayEnd <= dayStart) return 96;
    int64_t length = *dayEnd - dayStart;
    return static_cast<int>(std::max<int64_t>(1, (length + slotSeconds - 1) / slotSeconds));
}

std::optional<int> PlaceTreeBuilder::slot(int64_t instant, std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd) {
    if (!dayStart) return std::nullopt;
    int64_t offset = instant - *dayStart;
    if (offset < -(slotSeconds - 1)) return std::nullopt;
    int64_t index = offset / slotSeconds;  // toward zero: the 899 s before the start are slot 0
    if (index >= slotCount(*dayStart, dayEnd)) return std::nullopt;
    return static_cast<int>(index);
}

PlaceTree::Slots PlaceTreeBuilder::spread(int64_t start, int64_t end, std::optional<int64_t> dayStart,
                                          std::optional<int64_t> dayEnd) {
    PlaceTree::Slots slots;
    if (!dayStart || start >= end) return slots;
    const int64_t from = std::max(start, *dayStart);
    const int64_t to = std::min(end, *dayStart + slotCount(*dayStart, dayEnd) * slotSeconds);
    for (int64_t position = from; position < to;) {
        int64_t index = (position - *dayStart) / slotSeconds;
        // The slot's end lies after the position, so every piece is at least a second long.
        int64_t pieceEnd = std::min(*dayStart + (index + 1) * slotSeconds, to);
        slots[static_cast<int>(index)] += static_cast<double>(pieceEnd - position);
        position = pieceEnd;
    }
    return slots;
}

PlaceTree PlaceTreeBuilder::changes(const std::vector<ChangeRow>& rows, const std::vector<Event>& legacyFileEvents,
                                    std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd,
                                    const RootAvailability& roots, PlacePathMapper mapper, ProjectBoundaries boundaries,
                                    std::shared_ptr<const MountTable> mounts) {
    PlaceTree tree(PlaceTreeKind::changes);

    std::vector<ChangeRow> legacy;
    for (const Event& event : legacyFileEvents)
        if (event.kind == EventKind::file && event.samples && *event.samples > 0) legacy.push_back(legacyRow(event));
    std::vector<const ChangeRow*> all;
    all.reserve(rows.size() + legacy.size());
    for (const ChangeRow& row : rows) all.push_back(&row);
    for (const ChangeRow& row : legacy) all.push_back(&row);
    const std::vector<const ChangeRow*> kept = roots.filter(all, [](const ChangeRow* row) -> const std::string& { return row->root; });
    if (kept.empty()) return tree;

    ProjectUnitResolver units(std::move(boundaries), std::move(mounts));
    std::vector<std::string> rootTexts;
    rootTexts.reserve(kept.size());
    for (const ChangeRow* row : kept) rootTexts.push_back(row->root);
    // One text per root: labels compare every root with every other.
    const std::map<std::string, std::string> labels = DirectoryLabel::prefixes(distinctInOrder(rootTexts));

    std::unordered_map<std::string, RootForm> forms;
    std::map<std::string, std::string> rootsByLabel;
    for (const ChangeRow* row : kept) {
        if (row->here + row->away <= 0) continue;
        auto formIt = forms.find(row->root);
        if (formIt == forms.end()) {
            RootForm form;
            form.path = DirectoryLabel::normalize(row->root);
            auto label = labels.find(row->root);
            form.label = label != labels.end() ? label->second : form.path;
            form.components = PlacePathMapper::splitPath(PlacePathMapper::standardized(form.path));
            formIt = forms.emplace(row->root, std::move(form)).first;
        }
        const RootForm& root = formIt->second;
        rootsByLabel[root.label] = root.path;

        std::vector<std::string> components = mapper.changeComponents(row->root, row->path);
        const std::string absolute = PlacePathMapper::joinPath(root.path, joined(components));
        const std::string unit = units.unit(absolute, root.path);
        // The unit and the root meet as standardized components, never as a character cut.
        std::vector<std::string> unitComponents = PlacePathMapper::splitPath(unit);
        std::vector<std::string> path{root.label};
        if (unitComponents.size() >= root.components.size() &&
            std::equal(root.components.begin(), root.components.end(), unitComponents.begin())) {
            path.insert(path.end(), unitComponents.begin() + static_cast<std::ptrdiff_t>(root.components.size()),
                        unitComponents.end());
        } else {
            path.insert(path.end(), components.begin(), components.end());
        }

        PlaceWeight weight(static_cast<double>(row->here), static_cast<double>(row->away), static_cast<double>(row->agent));
        double rank = std::sqrt(weight.nameable());
        if (row->flags.contains(ChangeFlags::bulkCopy)) rank = std::min(rank, 100.0);
        ChangeFlags flags = weight.nameable() > 0 ? row->flags : ChangeFlags();
        tree.add(path, weight, slot(row->bucketTs, dayStart, dayEnd), rank, flags);
    }

    markBoundaries(tree, rootsByLabel, units);
    return tree;
}

PlaceTree PlaceTreeBuilder::attention(const std::vector<Event>& events, const std::vector<Span>& spans, int64_t pollSeconds,
                                      std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd, bool websites,
                                      std::shared_ptr<const MountTable> mounts) {
    PlaceTree tree(websites ? PlaceTreeKind::websites : PlaceTreeKind::attention);
    ProjectUnitResolver units(ProjectBoundaries::live(), std::move(mounts));
    const std::vector<Span> present = disjointSpans(spans);
    for (const Event& event : events) {
        if (event.kind != EventKind::window) continue;
        const int64_t end = event.lastTs.value_or(event.ts) + pollSeconds;
        std::vector<Span> pieces = clipped(event.ts, end, present);
        if (pieces.empty()) continue;
        std::optional<WindowPayload> payload = event.decodePayload<WindowPayload>();
        std::vector<std::string> path;
        if (websites) {
            if (!payload || payload->hidden || payload->title.empty() || !payload->url) continue;
            std::optional<std::vector<std::string>> site = ProjectUnitResolver::website(*payload->url);
            if (!site) continue;
            path = std::move(*site);
        } else {
            path = attentionPath(payload, event.source, units);
        }
        for (const Span& piece : pieces) {
            const double seconds = static_cast<double>(piece.end - piece.start);
            tree.add(path, PlaceWeight(seconds, 0, 0, 0), spread(piece.start, piece.end, dayStart, dayEnd), seconds);
        }
    }
    return tree;
}

std::vector<std::string> PlaceTreeBuilder::attentionPath(const std::optional<WindowPayload>& payload,
                                                         std::string_view bundleID) {
    ProjectUnitResolver units(ProjectBoundaries::live());
    return attentionPath(payload, bundleID, units);
}

std::vector<std::string> PlaceTreeBuilder::attentionPath(const std::optional<WindowPayload>& payload,
                                                         std::string_view bundleID, ProjectUnitResolver& units) {
    if (!payload || payload->hidden || payload->title.empty()) return {hiddenLabel};
    std::string name = payload->app.empty() ? std::string(bundleID) : payload->app;
    if (!payload->url && payload->document && !isWebAddress(*payload->document)) {
        std::string path = IgnoreRules::documentPath(*payload->document);
        if (path.starts_with('/')) return {name, lastComponent(units.unit(path))};
    }
    return {name};
}

PlaceTree PlaceTreeBuilder::agents(const std::vector<AgentWork>& work, const std::vector<Span>& spans,
                                   std::optional<Range> range, int64_t now, std::optional<int64_t> dayStart,
                                   std::optional<int64_t> dayEnd, PlacePathMapper mapper,
                                   std::shared_ptr<const MountTable> mounts) {
    PlaceTree tree(PlaceTreeKind::agents);
    if (work.empty()) return tree;
    ProjectUnitResolver units(ProjectBoundaries::live(), std::move(mounts));

    std::unordered_map<std::string, std::string> unitByWorkdir;
    std::vector<std::string> intervalUnits;
    intervalUnits.reserve(work.size());
    for (const AgentWork& interval : work) {
        auto it = unitByWorkdir.find(interval.workdir);
        if (it == unitByWorkdir.end()) it = unitByWorkdir.emplace(interval.workdir, units.unit(mapper.workdir(interval.workdir))).first;
        intervalUnits.push_back(it->second);
    }
    const std::map<std::string, std::string> labels = DirectoryLabel::prefixes(distinctInOrder(intervalUnits));
    const std::vector<Span> present = disjointSpans(spans);

    for (size_t i = 0; i < work.size(); ++i) {
        const AgentWork& interval = work[i];
        int64_t start = interval.startTs;
        int64_t end = interval.endTs ? *interval.endTs : std::min(interval.lastTs + openWorkSeconds, now);
        if (range) {
            start = std::max(start, range->start);
            end = std::min(end, range->end);
        }
        if (start >= end) continue;

        std::optional<AgentTool> tool = AgentTool::fromRawValue(interval.tool);
        std::string name = tool ? std::string(tool->displayName()) : interval.tool;
        const std::string& unit = intervalUnits[i];
        auto labelIt = labels.find(unit);
        std::string label = labelIt != labels.end() ? labelIt->second : DirectoryLabel::normalize(unit);
        if (label.empty()) label = "\u2014";

        double here = 0;
        for (const Span& piece : clipped(start, end, present)) here += static_cast<double>(piece.end - piece.start);
        const double total = static_cast<double>(end - start);
        const double away = std::max(total - here, 0.0);
        PlaceWeight weight(here, away, total, away);
        tree.add({name, label}, weight, spread(start, end, dayStart, dayEnd), weight.nameable());
    }
    return tree;
}

}  // namespace morrowlake
