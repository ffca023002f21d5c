#include "Core/Places/PlaceTreeBuilder.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "Core/Agents/AgentTool.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/GeneratedName.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Events/FilePayload.hpp"
#include "Core/Places/TransientArtifacts.hpp"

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

std::string joinedComponents(std::span<const std::string> parts) {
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

// The last of splitPath's components, without splitting the whole path; the path itself
// when it has none.
std::string lastComponent(const std::string& path) {
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.rfind('/');
        const std::string_view part = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        if (!part.empty() && part != "." && part != "..") return std::string(part);
        if (slash == std::string_view::npos) break;
        rest = rest.substr(0, slash);
    }
    return path;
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

// The key of a place path in a feed's file places.
std::string placeKey(const std::vector<std::string>& path) {
    std::string key;
    for (const std::string& component : path) {
        key += component;
        key += '\0';
    }
    return key;
}

// A file's name as the last component of its path: empty when the path does not end in a
// plain name, so splitting the path gives its folder's components and then the name.
std::string_view plainName(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name == "." || name == ".." ? std::string_view() : name;
}

// Every root label is a boundary; below them the ranked children are tested depth first,
// in orderedChildren order, so which folders the visit limit leaves out is reproducible.
// A leaf among `filePlaces` is a file: only the probe may make it a boundary, never its name.
void markBoundaries(PlaceTree& tree, const std::map<std::string, std::string>& rootsByLabel, ProjectUnitResolver& units,
                    const std::unordered_set<std::string>& filePlaces,
                    const std::vector<const PlaceTree::Node*>& fileNodes) {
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
            // A changed file is never listed: its answer is always no.
            const bool isFolder =
                !child->isLeaf() || !(std::binary_search(fileNodes.begin(), fileNodes.end(), child, std::less<>()) ||
                                      filePlaces.contains(placeKey(next.path)));
            if (isFolder && !DirectoryLabel::normalize(next.folder).empty() && units.isBoundary(next.folder, entry.root))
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

PlaceTreeBuilder::ChangesFeed::ChangesFeed(const std::vector<std::string>& roots, std::optional<int64_t> dayStart,
                                           std::optional<int64_t> dayEnd, const RootAvailability& availability,
                                           PlacePathMapper mapper, ProjectBoundaries boundaries,
                                           std::shared_ptr<const MountTable> mounts)
    : dayStart_(dayStart),
      dayEnd_(dayEnd),
      availability_(availability),
      mapper_(std::move(mapper)),
      units_(std::move(boundaries), std::move(mounts)) {
    admit(roots);
}

PlaceTreeBuilder::ChangesFeed::ChangesFeed(const std::vector<std::string>& roots, std::optional<int64_t> dayStart,
                                           std::optional<int64_t> dayEnd, const RootAvailability& availability,
                                           PlacePathMapper mapper, ProjectUnitResolver& units)
    : dayStart_(dayStart),
      dayEnd_(dayEnd),
      availability_(availability),
      mapper_(std::move(mapper)),
      units_(ProjectBoundaries::none()),
      external_(&units) {
    // Both read the same `.git` files: what the resolver's walks have read holds here too.
    mapper_.worktrees().answerThrough(units.worktrees());
    admit(roots);
}

void PlaceTreeBuilder::ChangesFeed::admit(const std::vector<std::string>& roots) {
    const std::vector<std::string> distinct = distinctInOrder(roots);
    std::vector<std::string> admitted;
    for (const std::string& root : distinct)
        if (availability_.includes(root)) admitted.push_back(root);
    // One text per root: labels compare every root with every other.
    labels_ = DirectoryLabel::prefixes(admitted);
    for (const std::string& root : admitted) forms_.emplace(root, makeForm(root, true));
    for (const std::string& root : distinct) forms_.emplace(root, makeForm(root, false));
}

// The form's id as the first four bytes of a key: a root's long text is hashed once.
void PlaceTreeBuilder::ChangesFeed::startKey(std::string& key, const RootForm& form) {
    key.assign(reinterpret_cast<const char*>(&form.id), sizeof form.id);
}

PlaceTreeBuilder::ChangesFeed::RootForm PlaceTreeBuilder::ChangesFeed::makeForm(const std::string& root,
                                                                                bool admitted) const {
    RootForm form;
    form.admitted = admitted;
    form.path = DirectoryLabel::normalize(root);
    auto label = labels_.find(root);
    form.label = label != labels_.end() ? label->second : form.path;
    form.components = PlacePathMapper::splitPath(PlacePathMapper::standardized(form.path));
    form.id = static_cast<uint32_t>(forms_.size());
    return form;
}

const PlaceTreeBuilder::ChangesFeed::RootForm& PlaceTreeBuilder::ChangesFeed::form(const std::string& root) {
    auto found = forms_.find(root);
    if (found != forms_.end()) return found->second;
    // A root not named up front is judged once, here; its label is its whole path.
    return forms_.emplace(root, makeForm(root, availability_.includes(root))).first->second;
}

void PlaceTreeBuilder::ChangesFeed::add(const std::vector<ChangeRow>& rows) {
    settle();
    places_.reserve(std::max(places_.size(), rows.size()));
    for (const ChangeRow& row : rows) add(row);
}

void PlaceTreeBuilder::ChangesFeed::addLegacy(const std::vector<Event>& fileEvents) { add(legacyRows(fileEvents)); }

std::vector<ChangeRow> PlaceTreeBuilder::ChangesFeed::legacyRows(const std::vector<Event>& fileEvents) {
    std::vector<ChangeRow> rows;
    for (const Event& event : fileEvents)
        if (event.kind == EventKind::file && event.samples && *event.samples > 0) rows.push_back(legacyRow(event));
    return rows;
}

void PlaceTreeBuilder::ChangesFeed::add(const ChangeRow& row) {
    // The latest row's root again: its form and its label's path are known already.
    const bool sameRoot = lastForm_ && lastRoot_ == row.root;
    if (!sameRoot) {
        lastForm_ = &form(row.root);
        lastRoot_ = row.root;
        lastLabelled_ = false;
    }
    const RootForm& root = *lastForm_;
    if (!root.admitted || row.here + row.away <= 0) return;
    if (!lastLabelled_) {
        if (auto [it, inserted] = rootsByLabel_.try_emplace(root.label, root.path); !inserted && it->second != root.path)
            it->second = root.path;
        lastLabelled_ = true;
    }

    PlaceWeight weight(static_cast<double>(row.here), static_cast<double>(row.away), static_cast<double>(row.agent));
    double rank = std::sqrt(weight.nameable());
    if (row.flags.contains(ChangeFlags::bulkCopy)) rank = std::min(rank, 100.0);
    ChangeFlags flags = weight.nameable() > 0 ? row.flags : ChangeFlags();
    Place shared;
    if (throughFolder(row, root, shared)) {
        tree_.addAlong(*shared.along, shared.leaf, weight, slot(row.bucketTs, dayStart_, dayEnd_), rank, flags);
        return;
    }

    startKey(key_, root);
    key_.append(row.path).append(1, '\0').append(1, row.isDir ? 'd' : 'f');
    auto found = places_.find(key_);
    if (found == places_.end()) {
        bool taught = false;
        Place made = row.isDir ? place(row, root) : filePlace(row, root, &taught);
        // The file's later rows go through the folder it taught: it needs no place of its own.
        if (taught && !made.path.empty()) {
            tree_.add(made.path, weight, slot(row.bucketTs, dayStart_, dayEnd_), rank, flags);
            return;
        }
        found = places_.emplace(key_, std::move(made)).first;
    }
    Place& place = found->second;
    if (!place.route && !place.along) {
        place.route = tree_.route(place.path);
        if (place.route) std::vector<std::string>().swap(place.path);
    }

    if (place.along) {
        tree_.addAlong(*place.along, place.leaf, weight, slot(row.bucketTs, dayStart_, dayEnd_), rank, flags);
    } else if (place.route) {
        tree_.addAlong(*place.route, weight, slot(row.bucketTs, dayStart_, dayEnd_), rank, flags);
    } else {
        tree_.add(place.path, weight, slot(row.bucketTs, dayStart_, dayEnd_), rank, flags);
    }
}

bool PlaceTreeBuilder::ChangesFeed::throughFolder(const ChangeRow& row, const RootForm& root, Place& into) {
    // A file of a folder learnt before, outside a peek, is credited along the folder's route
    // and its own node below it, as filePlace would credit it, without a place of its own: a
    // heavy day's files are mostly met once or twice, so a place per file costs more than it saves.
    if (row.isDir) return false;
    const std::string_view name = plainName(row.path);
    if (name.empty() || (mapper_.elidesGeneratedNames() && GeneratedName::isGenerated(name, true))) return false;
    startKey(folderKey_, root);
    folderKey_.append(std::string_view(row.path).substr(0, row.path.size() - name.size()));
    auto it = folders_.find(folderKey_);
    if (it == folders_.end() || !it->second.usable) return false;
    Folder& folder = it->second;
    if (!folder.route) folder.route = tree_.route(folder.path);
    if (!folder.route) return false;
    if (folder.hasBoundary) {
        into = {{}, std::nullopt, &*folder.route};
        return true;
    }
    fileName_.assign(name);
    PlaceTree::Node* leaf = tree_.child(*folder.route, fileName_);
    if (!leaf) return false;
    if (folder.keptPath) {
        noteFileNode(leaf);
    } else {
        fileKey_.assign(folder.placeKey).append(name).append(1, '\0');
        filePlaces_.insert(fileKey_);
    }
    into = {{}, std::nullopt, &*folder.route, leaf};
    return true;
}

PlaceTreeBuilder::ChangesFeed::Place PlaceTreeBuilder::ChangesFeed::filePlace(const ChangeRow& row, const RootForm& root,
                                                                              bool* taught) {
    // Many files share a folder: the folder's worktree folding and unit walk are worked out
    // once, for its first file, and every later file adds only its name. Whatever could make
    // the name matter (a generated name, a path that is not plain) takes the whole way.
    const std::string_view name = plainName(row.path);
    if (name.empty() || (mapper_.elidesGeneratedNames() && GeneratedName::isGenerated(name, true)))
        return place(row, root);
    startKey(folderKey_, root);
    folderKey_.append(std::string_view(row.path).substr(0, row.path.size() - name.size()));
    auto [it, fresh] = folders_.try_emplace(folderKey_);
    Folder& folder = it->second;
    if (fresh) {
        Place made = place(row, root, &folder);
        if (taught) *taught = folder.usable;
        return made;
    }
    if (!folder.usable) return place(row, root);
    // The folder's path is standard and the name a plain component, so the file's path is
    // standard too: nothing the whole way would change.
    // The folder's nodes are walked once for all its files.
    if (!folder.route) folder.route = tree_.route(folder.path);
    // Its files share the folder's route rather than each copying it.
    if (folder.hasBoundary) return folder.route ? Place{{}, std::nullopt, &*folder.route} : Place{folder.path, std::nullopt};
    // A peek makes no routes, so a file first met in one keeps its path. The name is a plain
    // component, so outside a peek the file has a node of its own below the folder's.
    PlaceTree::Node* leaf = folder.route ? tree_.child(*folder.route, std::string(name)) : nullptr;
    if (leaf && folder.keptPath) {
        noteFileNode(leaf);
        return {{}, std::nullopt, &*folder.route, leaf};
    }
    fileKey_.assign(folder.placeKey).append(name).append(1, '\0');
    filePlaces_.insert(fileKey_);
    if (leaf) return {{}, std::nullopt, &*folder.route, leaf};
    Place made{folder.path, std::nullopt};
    made.path.emplace_back(name);
    return made;
}

PlaceTreeBuilder::ChangesFeed::Place PlaceTreeBuilder::ChangesFeed::place(const ChangeRow& row, const RootForm& root,
                                                                          Folder* learn) {
    std::vector<std::string> components =
        units().foldingAfterListings([&] { return mapper_.changeComponents(row.root, row.path, row.isDir); });
    const std::string absolute = PlacePathMapper::joinPath(root.path, joinedComponents(components));
    // The mapping kept the file's own name: the place ends in the file, no folder.
    const bool endsInFile = !row.isDir && !components.empty() && components.back() == lastComponent(row.path);
    const std::string unit = units().unit(absolute, root.path, !endsInFile);
    // The unit and the root meet as standardized components, never as a character cut.
    std::vector<std::string> unitComponents = PlacePathMapper::splitPath(unit);
    const size_t unitComponentCount = unitComponents.size();
    std::vector<std::string> path;
    path.reserve(1 + std::max(unitComponents.size(), components.size()));
    path.push_back(root.label);
    if (unitComponents.size() >= root.components.size() &&
        std::equal(root.components.begin(), root.components.end(), unitComponents.begin())) {
        path.insert(path.end(), std::make_move_iterator(unitComponents.begin() + static_cast<std::ptrdiff_t>(root.components.size())),
                    std::make_move_iterator(unitComponents.end()));
    } else {
        path.insert(path.end(), components.begin(), components.end());
    }

    // Credited to the changed file itself: to no boundary folder above it, and the mapping
    // kept its name.
    if (endsInFile && unit == PlacePathMapper::standardized(absolute)) filePlaces_.insert(placeKey(path));

    // The folder holds for its other files when the name only ends every path: no worktree
    // run can reach it, the walk started at the folder, and the root's components end within
    // the folder's.
    if (learn && endsInFile &&
        !(mapper_.foldsWorktrees() && row.path.find("worktrees") != std::string::npos &&
          TransientArtifacts::worktreeSegment(PlacePathMapper::splitPath(row.path))) &&
        PlacePathMapper::standardized(IgnoreRules::documentPath(absolute)) == absolute) {
        // The folder's own components, joined below the root.
        const std::string folderAbsolute = PlacePathMapper::joinPath(
            root.path, joinedComponents(std::span<const std::string>(components.data(), components.size() - 1)));
        learn->hasBoundary = unit != absolute;
        const bool rootWithin = unitComponentCount > root.components.size();
        if (PlacePathMapper::joinPath(folderAbsolute, components.back()) == absolute && (learn->hasBoundary || rootWithin)) {
            learn->path = path;
            if (!learn->hasBoundary) learn->path.pop_back();
            learn->placeKey = placeKey(learn->path);
            learn->keptPath = std::none_of(learn->path.begin(), learn->path.end(), [](const std::string& component) {
                return component.empty() || component == "." || component == "..";
            });
            learn->usable = true;
        }
    }
    return {std::move(path), std::nullopt};
}

void PlaceTreeBuilder::ChangesFeed::noteFileNode(const PlaceTree::Node* leaf) {
    // A file's buckets often follow one another: its node is then noted once.
    if (fileNodes_.empty() || fileNodes_.back() != leaf) fileNodes_.push_back(leaf);
}

const std::vector<const PlaceTree::Node*>& PlaceTreeBuilder::ChangesFeed::sortedFileNodes() {
    if (sortedFileNodes_ == fileNodes_.size()) return fileNodes_;
    const auto middle = fileNodes_.begin() + static_cast<std::ptrdiff_t>(sortedFileNodes_);
    std::sort(middle, fileNodes_.end(), std::less<>());
    std::inplace_merge(fileNodes_.begin(), middle, fileNodes_.end(), std::less<>());
    fileNodes_.erase(std::unique(fileNodes_.begin(), fileNodes_.end()), fileNodes_.end());
    sortedFileNodes_ = fileNodes_.size();
    return fileNodes_;
}

PlaceTree PlaceTreeBuilder::ChangesFeed::finish() {
    settle();
    markBoundaries(tree_, rootsByLabel_, units(), filePlaces_, sortedFileNodes());
    return std::move(tree_);
}

const PlaceTree& PlaceTreeBuilder::ChangesFeed::peek(const std::vector<ChangeRow>& rows) {
    settle();
    labelsBeforePeek_ = rootsByLabel_;
    tree_.openJournal();
    for (const ChangeRow& row : rows) add(row);
    markBoundaries(tree_, rootsByLabel_, units(), filePlaces_, sortedFileNodes());
    return tree_;
}

void PlaceTreeBuilder::ChangesFeed::settle() {
    if (!labelsBeforePeek_) return;
    lastLabelled_ = false;
    tree_.rollBack();
    rootsByLabel_ = std::move(*labelsBeforePeek_);
    labelsBeforePeek_.reset();
}

namespace {

// Each root once, in the order rows first name it: a day has a few roots over many rows.
std::vector<std::string> rootsInOrder(const std::vector<ChangeRow>& rows, const std::vector<ChangeRow>& legacy) {
    std::vector<std::string> rootTexts;
    std::unordered_set<std::string_view> seenRoots;
    for (const std::vector<ChangeRow>* part : {&rows, &legacy}) {
        for (const ChangeRow& row : *part)
            if (seenRoots.insert(row.root).second) rootTexts.push_back(row.root);
    }
    return rootTexts;
}

}  // namespace

PlaceTree PlaceTreeBuilder::changes(const std::vector<ChangeRow>& rows, const std::vector<Event>& legacyFileEvents,
                                    std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd,
                                    const RootAvailability& roots, PlacePathMapper mapper, ProjectBoundaries boundaries,
                                    std::shared_ptr<const MountTable> mounts) {
    const std::vector<ChangeRow> legacy = ChangesFeed::legacyRows(legacyFileEvents);
    if (rows.empty() && legacy.empty()) return PlaceTree(PlaceTreeKind::changes);
    ChangesFeed feed(rootsInOrder(rows, legacy), dayStart, dayEnd, roots, std::move(mapper), std::move(boundaries),
                     std::move(mounts));
    feed.add(rows);
    feed.add(legacy);
    return feed.finish();
}

PlaceTree PlaceTreeBuilder::changes(const std::vector<ChangeRow>& rows, const std::vector<Event>& legacyFileEvents,
                                    std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd,
                                    const RootAvailability& roots, PlacePathMapper mapper, ProjectUnitResolver& units) {
    const std::vector<ChangeRow> legacy = ChangesFeed::legacyRows(legacyFileEvents);
    if (rows.empty() && legacy.empty()) return PlaceTree(PlaceTreeKind::changes);
    ChangesFeed feed(rootsInOrder(rows, legacy), dayStart, dayEnd, roots, std::move(mapper), units);
    feed.add(rows);
    feed.add(legacy);
    return feed.finish();
}

PlaceTreeBuilder::AttentionFeed::AttentionFeed(const std::vector<Span>& spans, int64_t pollSeconds,
                                               std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd,
                                               bool websites, std::shared_ptr<const MountTable> mounts)
    : tree_(websites ? PlaceTreeKind::websites : PlaceTreeKind::attention),
      present_(disjointSpans(spans)),
      pollSeconds_(pollSeconds),
      dayStart_(dayStart),
      dayEnd_(dayEnd),
      websites_(websites),
      units_(ProjectBoundaries::live(), std::move(mounts)) {}

void PlaceTreeBuilder::AttentionFeed::add(const std::vector<Event>& events) {
    WindowPayloads payloads;
    for (const Event& event : events) add(event, payloads);
}

void PlaceTreeBuilder::AttentionFeed::add(const Event& event, WindowPayloads& payloads) {
    if (event.kind != EventKind::window) return;
    hasWindows_ = true;
    const int64_t end = windowEnd(event, pollSeconds_);
    std::vector<Span> pieces = clipped(event.ts, end, present_);
    if (pieces.empty()) return;
    const std::optional<WindowPayload>& payload = payloads.of(event);
    std::vector<std::string> path;
    if (websites_) {
        if (!payload || payload->hidden || payload->title.empty() || !payload->url) return;
        std::optional<std::vector<std::string>> site = ProjectUnitResolver::website(*payload->url);
        if (!site) return;
        path = std::move(*site);
    } else {
        path = attentionPath(payload, event.source, units_);
    }
    for (const Span& piece : pieces) {
        const double seconds = static_cast<double>(piece.end - piece.start);
        tree_.add(path, PlaceWeight(seconds, 0, 0, 0), spread(piece.start, piece.end, dayStart_, dayEnd_), seconds);
    }
}

PlaceTree PlaceTreeBuilder::AttentionFeed::finish() { return std::move(tree_); }

PlaceTree PlaceTreeBuilder::attention(const std::vector<Event>& events, const std::vector<Span>& spans, int64_t pollSeconds,
                                      std::optional<int64_t> dayStart, std::optional<int64_t> dayEnd, bool websites,
                                      std::shared_ptr<const MountTable> mounts) {
    AttentionFeed feed(spans, pollSeconds, dayStart, dayEnd, websites, std::move(mounts));
    feed.add(events);
    return feed.finish();
}

PlaceTreeBuilder::AttentionTrees PlaceTreeBuilder::attentionTrees(const std::vector<Event>& events,
                                                                  const std::vector<Span>& spans, int64_t pollSeconds,
                                                                  std::optional<int64_t> dayStart,
                                                                  std::optional<int64_t> dayEnd,
                                                                  std::shared_ptr<const MountTable> mounts,
                                                                  WindowPayloads* payloads) {
    AttentionFeed attention(spans, pollSeconds, dayStart, dayEnd, false, mounts);
    AttentionFeed websites(spans, pollSeconds, dayStart, dayEnd, true, std::move(mounts));
    WindowPayloads own;
    WindowPayloads& decoded = payloads ? *payloads : own;
    for (const Event& event : events) {
        attention.add(event, decoded);
        websites.add(event, decoded);
    }
    return {attention.finish(), websites.finish()};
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

std::vector<std::string> PlaceTreeBuilder::agentLabels(const std::vector<AgentWork>& work, PlacePathMapper mapper,
                                                       std::shared_ptr<const MountTable> mounts) {
    std::vector<std::string> labels;
    if (work.empty()) return labels;
    ProjectUnitResolver units(ProjectBoundaries::live(), std::move(mounts));
    std::unordered_map<std::string, std::string> unitByWorkdir;
    std::vector<std::string> intervalUnits;
    intervalUnits.reserve(work.size());
    for (const AgentWork& interval : work) {
        auto it = unitByWorkdir.find(interval.workdir);
        if (it == unitByWorkdir.end()) it = unitByWorkdir.emplace(interval.workdir, units.unit(mapper.workdir(interval.workdir))).first;
        intervalUnits.push_back(it->second);
    }
    const std::map<std::string, std::string> byUnit = DirectoryLabel::prefixes(distinctInOrder(intervalUnits));
    labels.reserve(work.size());
    for (const std::string& unit : intervalUnits) {
        auto labelIt = byUnit.find(unit);
        std::string label = labelIt != byUnit.end() ? labelIt->second : DirectoryLabel::normalize(unit);
        if (label.empty()) label = "\u2014";
        labels.push_back(std::move(label));
    }
    return labels;
}

int64_t PlaceTreeBuilder::windowEnd(const Event& window, int64_t pollSeconds) {
    return window.lastTs.value_or(window.ts) + pollSeconds;
}

int64_t PlaceTreeBuilder::workEnd(const AgentWork& interval, int64_t now) {
    return interval.endTs ? *interval.endTs : std::min(interval.lastTs + openWorkSeconds, now);
}

void PlaceTreeBuilder::addAgents(PlaceTree& tree, const std::vector<AgentWork>& work,
                                 const std::vector<std::string>& labels, const std::vector<Span>& spans,
                                 std::optional<Range> range, int64_t now, std::optional<int64_t> dayStart,
                                 std::optional<int64_t> dayEnd, const std::function<bool(size_t)>& counts) {
    const std::vector<Span> present = disjointSpans(spans);
    for (size_t i = 0; i < work.size() && i < labels.size(); ++i) {
        if (counts && !counts(i)) continue;
        const AgentWork& interval = work[i];
        int64_t start = interval.startTs;
        int64_t end = workEnd(interval, now);
        if (range) {
            start = std::max(start, range->start);
            end = std::min(end, range->end);
        }
        if (start >= end) continue;

        std::optional<AgentTool> tool = AgentTool::fromRawValue(interval.tool);
        std::string name = tool ? std::string(tool->displayName()) : interval.tool;
        double here = 0;
        for (const Span& piece : clipped(start, end, present)) here += static_cast<double>(piece.end - piece.start);
        const double total = static_cast<double>(end - start);
        const double away = std::max(total - here, 0.0);
        PlaceWeight weight(here, away, total, away);
        tree.add({name, labels[i]}, weight, spread(start, end, dayStart, dayEnd), weight.nameable());
    }
}

PlaceTree PlaceTreeBuilder::agents(const std::vector<AgentWork>& work, const std::vector<Span>& spans,
                                   std::optional<Range> range, int64_t now, std::optional<int64_t> dayStart,
                                   std::optional<int64_t> dayEnd, PlacePathMapper mapper,
                                   std::shared_ptr<const MountTable> mounts) {
    PlaceTree tree(PlaceTreeKind::agents);
    if (work.empty()) return tree;
    addAgents(tree, work, agentLabels(work, std::move(mapper), std::move(mounts)), spans, range, now, dayStart, dayEnd);
    return tree;
}

}  // namespace morrowlake
