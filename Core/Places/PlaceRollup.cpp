#include "Core/Places/PlaceRollup.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "Core/Places/PlaceLabel.hpp"

namespace morrowlake {
namespace {

using Node = PlaceTree::Node;
using Path = RolledPlaces::Path;
using RolledRow = RolledPlaces::Row;
using Rows = std::vector<RolledRow>;
using Outcome = PlaceDecision::Outcome;

constexpr std::string_view kRollupJoiner = " · ";

// Paths joined with U+001F: a sort key that orders like the components themselves.
std::string sortKey(const Path& path) {
    std::string key;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0) key += '\x1f';
        key += path[i];
    }
    return key;
}

bool startsWith(const Path& path, const Path& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

bool floodTest(double rank, double floodRank) {
    if (rank > std::numeric_limits<double>::denorm_min()) return floodRank >= rank * 0.5;
    return floodRank >= 0;
}

ChangeFlags withoutFlood(ChangeFlags flags) {
    flags.remove(ChangeFlags::flood | ChangeFlags::bulkCopy);
    return flags;
}

bool ownChangesFlooded(const Node& node) { return node.ownFlags.isFlood() && floodTest(node.rank, node.ownFloodRank); }

// The node's flags, keeping the burst bits only where flooded changes carry half its rank.
ChangeFlags wholeNodeFlags(const Node& node) {
    return floodTest(node.rank, node.floodRank) ? node.flags : withoutFlood(node.flags);
}

// The first of orderedChildren without sorting: highest rank, then the smallest name, which
// the map's ascending order gives by keeping the first maximum.
const Node* largestChild(const Node& node) {
    const Node* largest = nullptr;
    for (const auto& [name, child] : node.children) {
        if (largest == nullptr || child.rank > largest->rank) largest = &child;
    }
    return largest;
}

// orderedChildren, sorting contiguous keys instead of chasing node pointers: the same stable
// sort by rank over the map's name order, so the same order.
std::vector<const Node*> inOrder(const Node& node) {
    struct Key {
        double rank;
        const Node* node;
    };
    std::vector<Key> keys;
    keys.reserve(node.children.size());
    for (const auto& [name, child] : node.children) keys.push_back({child.rank, &child});
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.rank > b.rank; });
    std::vector<const Node*> ordered;
    ordered.reserve(keys.size());
    for (const Key& key : keys) ordered.push_back(key.node);
    return ordered;
}

double largestChildShare(const Node& node) {
    const Node* largest = largestChild(node);
    if (largest == nullptr || !(node.rank > 0)) return 0;
    return largest->rank / node.rank;
}

int nameableChildren(const Node& node) {
    int count = 0;
    for (const auto& [name, child] : node.children) count += child.subtree.nameable() > 0 ? 1 : 0;
    return count;
}

// Subtracting summed square-root ranks leaves residues like 1e-14 where the exact answer is
// 0; at the node's scale they are 0, so they cannot decide a flood test or a flag.
double settled(double residue, double scale) { return std::fabs(residue) <= 1e-9 * std::fabs(scale) ? 0 : residue; }

// Remainders compared at 9 decimals: q - floor(q) of 4.8 and of 0.8 differ in the last bit,
// and a tie must stay a tie.
double remainderKey(double remainder) {
    if (!std::isfinite(remainder)) return 0;
    return std::round(remainder * 1e9);
}

// Rank descending, then here + away descending, then label by bytes.
bool inRowOrder(const RolledRow& a, const RolledRow& b) {
    if (a.rank != b.rank) return a.rank > b.rank;
    double left = a.weight.here + a.weight.away;
    double right = b.weight.here + b.weight.away;
    if (left != right) return left > right;
    return a.label < b.label;
}

std::string withSuffix(std::string label, const std::string& suffix) {
    label += kRollupJoiner;
    label += suffix;
    return label;
}

}  // namespace

PlaceRollup::Configuration::Configuration(double showShare, double dominance, double hysteresis, int maxRows,
                                          int clusterMinimumChildren, double clusterLargestShare, int clusterMembers)
    : showShare(std::fmax(0.0, std::fmin(1.0, showShare))),
      dominance(std::fmax(0.5, std::fmin(1.0, dominance))),
      hysteresis(std::fmax(0.0, std::fmin(1.0, hysteresis))),
      maxRows(std::max(1, maxRows)),
      clusterMinimumChildren(std::max(2, clusterMinimumChildren)),
      clusterLargestShare(std::fmax(0.0, std::fmin(1.0, clusterLargestShare))),
      clusterMembers(std::max(1, clusterMembers)) {}

struct PlaceRollup::Region {
    const Node* node;
    Path path;
};

// One walk over one tree. Expansion keeps its own stack, so a chain thousands of levels deep
// costs heap, not call stack; region cutting and boundary counting stop at depth 24.
class PlaceRollup::Walker {
public:
    struct Expansion {
        Rows rows;
        std::vector<Path> folds;
    };
    struct Allocation {
        std::vector<std::pair<Region, int>> shown;
        std::vector<Region> folded;
    };
    struct Group {
        Path path;
        int rows;
    };

    Walker(const PlaceTree& tree, const Configuration& configuration, const RolledPlaces::PathSet& previous,
           const Locale& locale, bool recording)
        : tree(tree),
          kind(tree.kind()),
          configuration(configuration),
          previous(previous),
          denominator(tree.root().rank),
          locale_(locale),
          recording_(recording) {}

    Explanation run();

    int weightedBoundaries(const Node& node, int depth) const;
    std::vector<Region> regions(const Node& node, const Path& path, int depth) const;
    Allocation allocate(const std::vector<Region>& regions) const;
    Expansion expand(const Node& node, const Path& path);
    Expansion fit(Expansion expansion, int budget, const Region& region);
    RolledRow floodRow(const Node& node, const Path& path) const;
    RolledRow clusterRow(const Node& node, const Path& path) const;
    bool canCluster(const Node& node) const;
    bool canMerge(const Node& node) const;
    std::optional<Group> bestGroup(const Rows& rows, const Region& region) const;
    Rows clusteringASqueezedBoundary(Rows rows, int budget, const Region& region);
    Rows relabelled(Rows rows) const;
    int labelStart(const Rows& rows) const;
    std::set<int> boundaries(const Path& above) const;

    const PlaceTree& tree;
    const PlaceTreeKind kind;
    const Configuration configuration;
    const RolledPlaces::PathSet& previous;
    const double denominator;
    std::vector<PlaceDecision> decisions;
    std::vector<Path> folds;

private:
    // A node being expanded below: a dominated node waits for its largest child, a split
    // node for each passing child in turn.
    struct Frame {
        const Node* node = nullptr;
        bool split = false;
        std::vector<const Node*> pending;
        int unpassedNameable = 0;
        size_t next = 0;
        Expansion result;
        std::vector<Path> siblingFolds;
        PlaceWeight added;
        double addedRank = 0;
        double addedFloodRank = 0;
        PlaceTree::Slots addedSlots;
    };

    double share(double rank) const { return denominator > 0 ? rank / denominator : 0; }
    // Rows cut for the budget: their weight over what the tree could name.
    double trimmedShare(const RolledRow& row) const;
    bool wasShown(const Path& path) const { return !previous.empty() && previous.count(path) > 0; }
    bool passes(const Node& node, const Path& path) const;
    // Tests the child at the scratch path extended by its name.
    bool childPasses(const Node& child);
    void decide(Outcome outcome, const Node& node, const Path& path, int clusterChildren = 0,
                double clusterLargestShare = 0);
    void decideChild(Outcome outcome, const Node& child);
    void decideTrimmed(const RolledRow& row);
    // Decides the node at the scratch path; a result, or a frame pushed to wait for children.
    std::optional<Expansion> open(const Node& node, std::vector<Frame>& stack);
    Expansion close(Frame& frame);
    Expansion trim(Expansion expansion, size_t budget);

    const Locale& locale_;
    const bool recording_;
    Path scratch_;
};

// MARK: - The walk

PlaceRollup::Explanation PlaceRollup::Walker::run() {
    const Node& root = tree.root();
    const PlaceWeight whole = root.subtree;
    if (!(whole.nameable() > 0) && !(whole.away > whole.agentAway)) return {RolledPlaces{kind, {}, whole}, {}};

    Allocation allocation = allocate(regions(root, {}, 0));
    Rows rows;
    const bool several = allocation.shown.size() > 1;
    for (const auto& [region, budget] : allocation.shown) {
        if (several && recording_) {
            PlaceDecision decision;
            decision.path = region.path;
            decision.label = label(region.path, kind);
            decision.outcome = Outcome::budget;
            decision.share = share(region.node->rank);
            decision.weight = region.node->subtree.named();
            decision.depth = static_cast<int>(region.path.size());
            decision.budget = budget;
            decision.budgetOf = configuration.maxRows;
            decisions.push_back(std::move(decision));
        }
        Expansion fitted = fit(expand(*region.node, region.path), budget, region);
        for (RolledRow& row : relabelled(std::move(fitted.rows))) rows.push_back(std::move(row));
        for (Path& fold : fitted.folds) folds.push_back(std::move(fold));
    }
    for (const Region& region : allocation.folded) {
        decide(Outcome::folded, *region.node, region.path);
        folds.push_back(region.path);
    }

    // The final cut.
    std::stable_sort(rows.begin(), rows.end(), inRowOrder);
    int64_t folded = static_cast<int64_t>(folds.size());
    const size_t maxRows = static_cast<size_t>(configuration.maxRows);
    if (rows.size() > maxRows) {
        for (size_t i = maxRows; i < rows.size(); ++i) {
            decideTrimmed(rows[i]);
            folded += std::max(1, rows[i].foldedCount);
        }
        rows.resize(maxRows);
    }
    PlaceWeight kept;
    for (const RolledRow& row : rows) kept += row.weight;
    const PlaceWeight other = whole.named() - kept;
    if (other.here + other.away > 0 || folded >= 1) {
        PlaceLabel text = PlaceLabel::make({}, kind, 0, RolledRow::Kind::other, folded, {}, 0, locale_);
        RolledRow row;
        row.label = text.text();
        row.suffix = text.suffix();
        row.kind = RolledRow::Kind::other;
        row.weight = other;
        row.foldedCount = static_cast<int>(std::min<int64_t>(folded, std::numeric_limits<int>::max()));
        rows.push_back(std::move(row));
    }
    const double background = whole.background();
    if (background > 0) {
        RolledRow row;
        row.label = "Background";
        row.kind = RolledRow::Kind::background;
        row.weight = PlaceWeight(0, background, 0, 0);
        rows.push_back(std::move(row));
    }
    return {RolledPlaces{kind, std::move(rows), whole}, std::move(decisions)};
}

// MARK: - Regions and budgets

int PlaceRollup::Walker::weightedBoundaries(const Node& node, int depth) const {
    if (depth > 23) return 0;
    int count = 0;
    for (const auto& [name, child] : node.children) {
        if (!(child.rank > 0)) continue;
        if (child.isBoundary) {
            count += 1;
        } else if (!child.children.empty()) {
            count += weightedBoundaries(child, depth + 1);
        }
        if (count >= 2) return count;
    }
    return count;
}

std::vector<PlaceRollup::Region> PlaceRollup::Walker::regions(const Node& node, const Path& path, int depth) const {
    if (depth > 23) return {Region{&node, path}};
    if (!path.empty() && weightedBoundaries(node, 0) <= 1) return {Region{&node, path}};
    std::vector<Region> out;
    Path childPath = path;
    for (const Node* child : inOrder(node)) {
        childPath.push_back(child->name);
        for (Region& region : regions(*child, childPath, depth + 1)) out.push_back(std::move(region));
        childPath.pop_back();
    }
    return out;
}

PlaceRollup::Walker::Allocation PlaceRollup::Walker::allocate(const std::vector<Region>& regions) const {
    struct Entry {
        const Region* region;
        std::string key;
    };
    std::vector<Entry> sorted;
    for (const Region& region : regions) {
        if (region.node->subtree.nameable() > 0) sorted.push_back({&region, sortKey(region.path)});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        if (a.region->node->rank != b.region->node->rank) return a.region->node->rank > b.region->node->rank;
        return a.key < b.key;
    });

    std::vector<bool> isShown(sorted.size(), false);
    std::vector<size_t> shown;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (passes(*sorted[i].region->node, sorted[i].region->path)) {
            isShown[i] = true;
            shown.push_back(i);
        }
    }
    if (shown.empty() && !sorted.empty()) {
        isShown[0] = true;
        shown.push_back(0);
    }
    Allocation allocation;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (!isShown[i]) allocation.folded.push_back(*sorted[i].region);
    }
    const size_t maxRows = static_cast<size_t>(configuration.maxRows);
    if (shown.size() > maxRows) {
        for (size_t i = maxRows; i < shown.size(); ++i) allocation.folded.push_back(*sorted[shown[i]].region);
        shown.resize(maxRows);
    }

    // Largest remainder, at least one row each.
    const size_t count = shown.size();
    std::vector<int> budgets(count, 1);
    std::vector<double> remainders(count, 0);
    double sum = 0;
    for (size_t i : shown) sum += std::max(sorted[i].region->node->rank, 0.0);
    if (sum > 0) {
        for (size_t j = 0; j < count; ++j) {
            double quota = std::max(sorted[shown[j]].region->node->rank, 0.0) * configuration.maxRows / sum;
            if (!std::isfinite(quota)) continue;
            double whole = std::floor(quota);
            budgets[j] = std::max(1, static_cast<int>(whole));
            remainders[j] = remainderKey(quota - whole);
        }
    }
    auto total = [&budgets] {
        int64_t added = 0;
        for (int budget : budgets) added += budget;
        return added;
    };
    while (total() > configuration.maxRows) {
        std::optional<size_t> lowest;
        for (size_t j = 0; j < count; ++j) {
            if (budgets[j] >= 2 && (!lowest || remainders[j] <= remainders[*lowest])) lowest = j;
        }
        if (!lowest) break;
        budgets[*lowest] -= 1;
    }
    if (count > 0 && total() < configuration.maxRows) {
        std::vector<size_t> order(count);
        for (size_t j = 0; j < count; ++j) order[j] = j;
        std::stable_sort(order.begin(), order.end(),
                         [&remainders](size_t a, size_t b) { return remainders[a] > remainders[b]; });
        int64_t left = configuration.maxRows - total();
        for (size_t turn = 0; left > 0; ++turn, --left) budgets[order[turn % count]] += 1;
    }
    for (size_t j = 0; j < count; ++j) allocation.shown.emplace_back(*sorted[shown[j]].region, budgets[j]);
    return allocation;
}

// MARK: - Expansion

PlaceRollup::Walker::Expansion PlaceRollup::Walker::expand(const Node& node, const Path& path) {
    scratch_ = path;
    std::vector<Frame> stack;
    std::optional<Expansion> done = open(node, stack);
    while (true) {
        if (done) {
            if (stack.empty()) return std::move(*done);
            Frame& frame = stack.back();
            scratch_.pop_back();
            if (frame.split) {
                const Node& child = *frame.pending[frame.next];
                for (RolledRow& row : done->rows) frame.result.rows.push_back(std::move(row));
                for (Path& fold : done->folds) frame.result.folds.push_back(std::move(fold));
                frame.added += child.subtree.named();
                frame.addedRank += child.rank;
                frame.addedFloodRank += child.floodRank;
                for (const auto& [slot, value] : child.slots) frame.addedSlots[slot] += value;
                frame.next += 1;
            } else {
                frame.result = std::move(*done);
                frame.next = 1;
            }
            done.reset();
            if (frame.next >= frame.pending.size()) {
                done = close(frame);
                stack.pop_back();
                continue;
            }
        }
        const Node& child = *stack.back().pending[stack.back().next];
        scratch_.push_back(child.name);
        done = open(child, stack);
    }
}

std::optional<PlaceRollup::Walker::Expansion> PlaceRollup::Walker::open(const Node& node, std::vector<Frame>& stack) {
    const Path& path = scratch_;
    if (ownChangesFlooded(node)) {
        decide(Outcome::shown, node, path);
        return Expansion{{floodRow(node, path)}, {}};
    }
    // One pass over the children; a folder of 50,000 files is neither sorted nor walked again
    // unless decisions are recorded.
    const Node* largest = nullptr;
    std::vector<const Node*> passing;
    int nameable = 0;
    int unpassedNameable = 0;
    for (const auto& [name, child] : node.children) {
        if (largest == nullptr || child.rank > largest->rank) largest = &child;
        const bool named = child.subtree.nameable() > 0;
        nameable += named ? 1 : 0;
        if (childPasses(child)) {
            passing.push_back(&child);
        } else {
            unpassedNameable += named ? 1 : 0;
        }
    }
    const double rank = node.rank;
    const int passingCount = static_cast<int>(passing.size());

    if (largest != nullptr && rank > 0 && largest->rank >= rank * configuration.dominance &&
        node.ownRank < rank * configuration.showShare) {
        decide(Outcome::dominated, node, path);
        Frame frame;
        frame.node = &node;
        if (recording_) {
            for (const Node* child : inOrder(node)) {
                if (child != largest) decideChild(Outcome::folded, *child);
            }
        }
        const int siblings = nameable - (largest->subtree.nameable() > 0 ? 1 : 0);
        frame.siblingFolds.assign(static_cast<size_t>(siblings), path);
        frame.pending = {largest};
        stack.push_back(std::move(frame));
        return std::nullopt;
    }

    if (largest != nullptr && passingCount >= configuration.clusterMinimumChildren && rank > 0 &&
        (largest->rank < rank * configuration.clusterLargestShare || wasShown(path)) && canCluster(node)) {
        decide(Outcome::clustered, node, path, static_cast<int>(node.children.size()), largest->rank / rank);
        return Expansion{{clusterRow(node, path)}, {}};
    }

    if (passingCount < 2) {
        decide(wasShown(path) ? Outcome::kept : Outcome::shown, node, path);
        if (recording_) {
            for (const Node* child : inOrder(node)) decideChild(Outcome::folded, *child);
        }
        RolledRow row;
        row.path = path;
        row.label = label(path, kind);
        row.kind = RolledRow::Kind::place;
        row.weight = node.subtree.named();
        row.foldedCount = nameable;
        row.slots = node.slots.toMap();
        row.flags = wholeNodeFlags(node);
        row.rank = rank;
        return Expansion{{std::move(row)}, {}};
    }

    decide(Outcome::split, node, path);
    Frame frame;
    frame.node = &node;
    frame.split = true;
    frame.unpassedNameable = unpassedNameable;
    // Name order already; by rank it is the order of orderedChildren.
    std::stable_sort(passing.begin(), passing.end(), [](const Node* a, const Node* b) { return a->rank > b->rank; });
    frame.pending = std::move(passing);
    stack.push_back(std::move(frame));
    return std::nullopt;
}

PlaceRollup::Walker::Expansion PlaceRollup::Walker::close(Frame& frame) {
    const Path& path = scratch_;
    if (!frame.split) {
        Expansion result = std::move(frame.result);
        for (Path& fold : frame.siblingFolds) result.folds.push_back(std::move(fold));
        return result;
    }
    const Node& node = *frame.node;
    if (recording_) {
        for (const Node* child : inOrder(node)) {
            if (!childPasses(*child)) decideChild(Outcome::folded, *child);
        }
    }
    const int unpassed = frame.unpassedNameable;
    const PlaceWeight remainder = node.subtree.named() - frame.added;
    Expansion result;
    if (!(remainder.here + remainder.away > 0)) {
        result.folds.assign(static_cast<size_t>(unpassed), path);
        for (Path& fold : frame.result.folds) result.folds.push_back(std::move(fold));
        result.rows = std::move(frame.result.rows);
        return result;
    }
    const double restRank = settled(node.rank - frame.addedRank, node.rank);
    const double restFloodRank = settled(node.floodRank - frame.addedFloodRank, node.rank);

    RolledRow row;
    row.path = path;
    row.label = PlaceLabel::name(path, kind, 0);
    if (unpassed >= 1) {
        row.label = withSuffix(row.label, "other");
        row.suffix = "other";
        row.kind = RolledRow::Kind::nodeOther;
    } else {
        row.kind = RolledRow::Kind::place;
    }
    row.weight = remainder;
    row.foldedCount = unpassed;
    row.slots = node.slots.toMap();
    for (const auto& [slot, value] : frame.addedSlots) {
        auto found = row.slots.find(slot);
        double rest = (found == row.slots.end() ? 0 : found->second) - value;
        if (rest > 0) {
            row.slots[slot] = rest;
        } else if (found != row.slots.end()) {
            row.slots.erase(found);
        }
    }
    row.flags = floodTest(restRank, restFloodRank) ? node.ownFlags : withoutFlood(node.ownFlags);
    row.rank = std::max(restRank, 0.0);

    result.rows = std::move(frame.result.rows);
    result.rows.push_back(std::move(row));
    result.folds = std::move(frame.result.folds);
    return result;
}

RolledRow PlaceRollup::Walker::floodRow(const Node& node, const Path& path) const {
    RolledRow row;
    row.path = path;
    row.weight = node.subtree.named();
    // ownFlags hold flood or bulk copy here, so there is always a suffix.
    row.suffix = PlaceLabel::suffix(RolledRow::Kind::place, 0, node.ownFlags, row.weight.here + row.weight.away, locale_);
    row.label = row.suffix ? withSuffix(label(path, kind), *row.suffix) : label(path, kind);
    row.kind = RolledRow::Kind::place;
    row.foldedCount = static_cast<int>(node.children.size());
    row.slots = node.slots.toMap();
    row.flags = node.ownFlags;
    row.rank = node.rank;
    return row;
}

RolledRow PlaceRollup::Walker::clusterRow(const Node& node, const Path& path) const {
    const std::vector<const Node*> ordered = inOrder(node);
    RolledRow row;
    row.path = path;
    const double nameable = node.subtree.nameable();
    const size_t members = std::min(ordered.size(), static_cast<size_t>(configuration.clusterMembers));
    for (size_t i = 0; i < members; ++i) {
        const Node& child = *ordered[i];
        RolledRow::Member member;
        member.label = child.name;
        member.path = path;
        member.path.push_back(child.name);
        member.weight = child.subtree.named();
        member.share = nameable > 0 ? child.subtree.nameable() / nameable : 0;
        row.members.push_back(std::move(member));
    }
    row.suffix = PlaceLabel::places(static_cast<int64_t>(node.children.size()), locale_);
    row.label = withSuffix(label(path, kind), *row.suffix);
    row.kind = RolledRow::Kind::cluster;
    row.weight = node.subtree.named();
    row.foldedCount = static_cast<int>(node.children.size());
    row.slots = node.slots.toMap();
    row.flags = wholeNodeFlags(node);
    row.rank = node.rank;
    return row;
}

bool PlaceRollup::Walker::canMerge(const Node& node) const {
    return node.children.size() >= 2 && !ownChangesFlooded(node) && weightedBoundaries(node, 0) == 0;
}

bool PlaceRollup::Walker::canCluster(const Node& node) const {
    return node.children.size() >= static_cast<size_t>(configuration.clusterMinimumChildren) && canMerge(node);
}

// MARK: - Fitting

PlaceRollup::Walker::Expansion PlaceRollup::Walker::fit(Expansion expansion, int budget, const Region& region) {
    const size_t limit = static_cast<size_t>(std::max(budget, 0));
    for (int pass = 0; pass < 32 && expansion.rows.size() > limit; ++pass) {
        std::optional<Group> group = bestGroup(expansion.rows, region);
        if (!group) break;
        const Node* node = tree.node(group->path);
        if (node == nullptr) break;
        decide(Outcome::clustered, *node, group->path, static_cast<int>(node->children.size()),
               largestChildShare(*node));
        std::erase_if(expansion.rows, [&group](const RolledRow& row) { return startsWith(row.path, group->path); });
        std::erase_if(expansion.folds, [&group](const Path& fold) { return startsWith(fold, group->path); });
        expansion.rows.push_back(clusterRow(*node, group->path));
    }
    expansion.rows = clusteringASqueezedBoundary(std::move(expansion.rows), budget, region);
    return trim(std::move(expansion), limit);
}

PlaceRollup::Walker::Expansion PlaceRollup::Walker::trim(Expansion expansion, size_t budget) {
    if (expansion.rows.size() <= budget) return expansion;
    std::stable_sort(expansion.rows.begin(), expansion.rows.end(), inRowOrder);
    for (size_t i = budget; i < expansion.rows.size(); ++i) {
        const RolledRow& row = expansion.rows[i];
        decideTrimmed(row);
        expansion.folds.insert(expansion.folds.end(), static_cast<size_t>(std::max(1, row.foldedCount)), row.path);
    }
    expansion.rows.resize(budget);
    return expansion;
}

Rows PlaceRollup::Walker::clusteringASqueezedBoundary(Rows rows, int budget, const Region& region) {
    if (budget != 1 || rows.size() != 1) return rows;
    const RolledRow& only = rows.front();
    if (only.kind != RolledRow::Kind::place || only.path != region.path || only.flags.isFlood() || region.path.empty()) {
        return rows;
    }
    const Node& node = *region.node;
    if (!node.isBoundary || nameableChildren(node) <= 1) return rows;
    decide(Outcome::clustered, node, region.path, static_cast<int>(node.children.size()), largestChildShare(node));
    return {clusterRow(node, region.path)};
}

std::optional<PlaceRollup::Walker::Group> PlaceRollup::Walker::bestGroup(const Rows& rows,
                                                                          const Region& region) const {
    std::vector<std::pair<std::string, Path>> candidates;
    for (const RolledRow& row : rows) {
        Path candidate;
        if (row.kind == RolledRow::Kind::place || row.kind == RolledRow::Kind::cluster) {
            if (row.path.empty()) continue;
            candidate.assign(row.path.begin(), row.path.end() - 1);
        } else if (row.kind == RolledRow::Kind::nodeOther) {
            candidate = row.path;
        } else {
            continue;
        }
        if (candidate.empty() || candidate.size() < region.path.size()) continue;
        std::string key = sortKey(candidate);
        candidates.emplace_back(std::move(key), std::move(candidate));
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     candidates.end());

    std::optional<Group> best;
    double bestScore = 0;
    for (auto& [key, candidate] : candidates) {
        const Node* node = tree.node(candidate);
        if (node == nullptr || !(node->rank > 0) || !canMerge(*node)) continue;
        int covered = 0;
        for (const RolledRow& row : rows) covered += row.isNamed() && startsWith(row.path, candidate) ? 1 : 0;
        if (covered < 2) continue;
        const Node* largest = largestChild(*node);
        double score = largest == nullptr ? 0 : largest->rank / node->rank;
        if (!best || score < bestScore || (score == bestScore && covered > best->rows)) {
            best = Group{candidate, covered};
            bestScore = score;
        }
    }
    return best;
}

// MARK: - Labels

std::set<int> PlaceRollup::Walker::boundaries(const Path& above) const {
    std::set<int> found;
    const Node* node = &tree.root();
    for (size_t i = 0; i + 1 < above.size(); ++i) {
        auto child = node->children.find(above[i]);
        if (child == node->children.end()) break;
        node = &child->second;
        if (node->isBoundary) found.insert(static_cast<int>(i));
    }
    return found;
}

int PlaceRollup::Walker::labelStart(const Rows& rows) const {
    std::optional<std::set<int>> shared;
    for (const RolledRow& row : rows) {
        if (row.path.empty()) continue;
        std::set<int> indexes = boundaries(row.path);
        const Node* node = tree.node(row.path);
        if (node != nullptr && node->isBoundary) indexes.insert(static_cast<int>(row.path.size()) - 1);
        if (!shared) {
            shared = std::move(indexes);
            continue;
        }
        std::set<int> both;
        std::set_intersection(shared->begin(), shared->end(), indexes.begin(), indexes.end(),
                              std::inserter(both, both.end()));
        shared = std::move(both);
    }
    if (!shared || shared->empty()) return 0;
    const int deepest = *shared->rbegin();
    if (deepest > 0) return deepest;
    // A shared top-level boundary is dropped when every row lies below it.
    bool allBelow = std::all_of(rows.begin(), rows.end(), [](const RolledRow& row) { return row.path.size() > 1; });
    return allBelow ? 1 : 0;
}

Rows PlaceRollup::Walker::relabelled(Rows rows) const {
    const int start = labelStart(rows);
    if (start < 1) return rows;
    for (RolledRow& row : rows) {
        const int from = row.path.empty() ? 0 : std::min(start, static_cast<int>(row.path.size()) - 1);
        PlaceLabel text = PlaceLabel::make(row.path, kind, from, row.kind, row.foldedCount, row.flags,
                                           row.weight.here + row.weight.away, locale_);
        row.label = text.text();
        row.suffix = text.suffix();
        row.boundary = from;
    }
    return rows;
}

// MARK: - Decisions and tests

double PlaceRollup::Walker::trimmedShare(const RolledRow& row) const {
    const double nameable = tree.root().subtree.nameable();
    return nameable > 0 ? (row.weight.here + row.weight.away) / nameable : 0;
}

bool PlaceRollup::Walker::passes(const Node& node, const Path& path) const {
    if (!(denominator > 0) || !(node.subtree.nameable() > 0) || !(node.rank > 0)) return false;
    double threshold = configuration.showShare;
    if (wasShown(path)) threshold *= configuration.hysteresis;
    return node.rank / denominator >= threshold;
}

bool PlaceRollup::Walker::childPasses(const Node& child) {
    // The child's path only matters against the previous paths; without any, no copy.
    if (previous.empty()) return passes(child, scratch_);
    scratch_.push_back(child.name);
    bool result = passes(child, scratch_);
    scratch_.pop_back();
    return result;
}

void PlaceRollup::Walker::decide(Outcome outcome, const Node& node, const Path& path, int clusterChildren,
                                 double clusterLargestShare) {
    if (!recording_) return;
    PlaceDecision decision;
    decision.path = path;
    decision.label = label(path, kind);
    decision.outcome = outcome;
    decision.share = share(node.rank);
    decision.weight = node.subtree.named();
    decision.depth = static_cast<int>(path.size());
    decision.clusterChildren = clusterChildren;
    decision.clusterLargestShare = clusterLargestShare;
    decisions.push_back(std::move(decision));
}

void PlaceRollup::Walker::decideChild(Outcome outcome, const Node& child) {
    if (!recording_) return;
    scratch_.push_back(child.name);
    decide(outcome, child, scratch_);
    scratch_.pop_back();
}

void PlaceRollup::Walker::decideTrimmed(const RolledRow& row) {
    if (!recording_) return;
    PlaceDecision decision;
    decision.path = row.path;
    decision.label = row.label;
    decision.outcome = Outcome::trimmed;
    decision.share = trimmedShare(row);
    decision.weight = row.weight;
    decision.depth = static_cast<int>(row.path.size());
    decisions.push_back(std::move(decision));
}

// MARK: - Entry points

RolledPlaces PlaceRollup::roll(const PlaceTree& tree, const Configuration& configuration,
                               const RolledPlaces::PathSet& previous, const Locale& locale) {
    return Walker(tree, configuration, previous, locale, false).run().places;
}

PlaceRollup::Explanation PlaceRollup::explain(const PlaceTree& tree, const Configuration& configuration,
                                              const RolledPlaces::PathSet& previous, const Locale& locale) {
    return walk(tree, configuration, previous, locale);
}

PlaceRollup::Explanation PlaceRollup::walk(const PlaceTree& tree, const Configuration& configuration,
                                           const RolledPlaces::PathSet& previous, const Locale& locale) {
    return Walker(tree, configuration, previous, locale, true).run();
}

std::string PlaceRollup::label(const std::vector<std::string>& path, PlaceTreeKind kind) {
    return PlaceLabel::name(path, kind, 0);
}

}  // namespace morrowlake
