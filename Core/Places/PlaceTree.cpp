#include "Core/Places/PlaceTree.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace morrowlake {

namespace {

bool isKeptComponent(const std::string& component) { return !component.empty() && component != "." && component != ".."; }

}  // namespace

std::vector<const PlaceTree::Node*> PlaceTree::Node::orderedChildren() const {
    std::vector<const Node*> ordered;
    ordered.reserve(children.size());
    for (const auto& [name, child] : children) ordered.push_back(&child);
    // The map already lists names ascending, so a stable sort by rank keeps the tie order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Node* a, const Node* b) { return a->rank > b->rank; });
    return ordered;
}

struct PlaceTree::Journal {
    std::vector<std::pair<Node*, Node>> saved;            // node, its fields before
    std::unordered_set<const Node*> known;               // saved or made since the opening
    std::vector<std::pair<Node*, std::string>> created;  // parent, child name, in order made
    std::vector<Node*> marked;

    void touch(Node& node) {
        if (!known.insert(&node).second) return;
        Node before;
        copyFields(before, node);
        saved.emplace_back(&node, std::move(before));
    }
};

PlaceTree::PlaceTree(PlaceTreeKind kind) : kind_(kind) {}

PlaceTree::PlaceTree(const PlaceTree& other) : root_(other.root_), kind_(other.kind_) {}

PlaceTree::PlaceTree(PlaceTree&& other) noexcept : root_(std::move(other.root_)), kind_(other.kind_) {
    other.journal_.reset();
}

PlaceTree& PlaceTree::operator=(const PlaceTree& other) {
    if (this != &other) {
        journal_.reset();
        root_ = other.root_;
        kind_ = other.kind_;
    }
    return *this;
}

PlaceTree& PlaceTree::operator=(PlaceTree&& other) noexcept {
    if (this != &other) {
        journal_.reset();
        other.journal_.reset();
        root_ = std::move(other.root_);
        kind_ = other.kind_;
    }
    return *this;
}

PlaceTree::~PlaceTree() = default;

void PlaceTree::copyFields(Node& into, const Node& from) {
    into.name = from.name;
    into.own = from.own;
    into.subtree = from.subtree;
    into.slots = from.slots;
    into.rank = from.rank;
    into.ownRank = from.ownRank;
    into.isBoundary = from.isBoundary;
    into.flags = from.flags;
    into.ownFlags = from.ownFlags;
    into.ownFloodRank = from.ownFloodRank;
    into.floodRank = from.floodRank;
}

void PlaceTree::openJournal() { journal_ = std::make_unique<Journal>(); }

void PlaceTree::rollBack() {
    if (!journal_) return;
    std::unique_ptr<Journal> journal = std::move(journal_);
    for (Node* node : journal->marked) node->isBoundary = false;
    for (auto& [node, before] : journal->saved) copyFields(*node, before);
    // Newest first: a node made later may lie below one made earlier.
    for (auto it = journal->created.rbegin(); it != journal->created.rend(); ++it) it->first->children.erase(it->second);
}

void PlaceTree::add(const std::vector<std::string>& path, const PlaceWeight& weight, std::optional<int> slot,
                    std::optional<double> rank, ChangeFlags flags) {
    record(path, weight, slot, nullptr, rank, flags);
}

void PlaceTree::add(const std::vector<std::string>& path, const PlaceWeight& weight, const Slots& slots,
                    std::optional<double> rank, ChangeFlags flags) {
    record(path, weight, std::nullopt, &slots, rank, flags);
}

void PlaceTree::record(const std::vector<std::string>& path, const PlaceWeight& weight, std::optional<int> slot,
                       const Slots* slots, std::optional<double> rank, ChangeFlags flags) {
    const double r = rank.value_or(weight.nameable());
    const bool flood = flags.isFlood();
    // Iterative so a very deep path costs no stack.
    Node* node = &root_;
    auto credit = [&](Node& n) {
        if (journal_) journal_->touch(n);
        n.subtree += weight;
        n.rank += r;
        n.flags |= flags;
        if (flood) n.floodRank += r;
        if (slot) n.slots[*slot] += weight.here + weight.away;
        if (slots)
            for (const auto& [index, value] : *slots) n.slots[index] += value;
    };
    credit(*node);
    for (const std::string& component : path) {
        if (!isKeptComponent(component)) continue;
        auto [it, inserted] = node->children.try_emplace(component);
        if (inserted) {
            it->second.name = component;
            if (journal_) {
                journal_->created.emplace_back(node, component);
                journal_->known.insert(&it->second);
            }
        }
        node = &it->second;
        credit(*node);
    }
    node->own += weight;
    node->ownRank += r;
    node->ownFlags |= flags;
    if (flood) node->ownFloodRank += r;
}

void PlaceTree::markBoundary(const std::vector<std::string>& path) {
    Node* node = &root_;
    for (const std::string& component : path) {
        if (!isKeptComponent(component)) continue;
        auto it = node->children.find(component);
        if (it == node->children.end()) return;
        node = &it->second;
    }
    if (journal_ && !node->isBoundary) journal_->marked.push_back(node);
    node->isBoundary = true;
}

const PlaceTree::Node* PlaceTree::node(const std::vector<std::string>& path) const {
    const Node* node = &root_;
    for (const std::string& component : path) {
        auto it = node->children.find(component);
        if (it == node->children.end()) return nullptr;
        node = &it->second;
    }
    return node;
}

std::vector<PlaceTree::Leaf> PlaceTree::leaves() const {
    std::vector<Leaf> result;
    // Pre-order without recursion: one frame per level holds the children still to visit.
    struct Frame {
        std::vector<const Node*> children;
        size_t next = 0;
    };
    std::vector<std::string> path;
    std::vector<Frame> stack;
    auto enter = [&](const Node& node) {
        if (!node.own.isZero()) result.push_back({path, node.own});
        stack.push_back({node.orderedChildren(), 0});
    };
    enter(root_);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            stack.pop_back();
            if (!path.empty()) path.pop_back();
            continue;
        }
        const Node* child = frame.children[frame.next++];
        path.push_back(child->name);
        enter(*child);
    }
    return result;
}

void PlaceTree::merge(const PlaceTree& other) { mergeNode(root_, other.root_); }

void PlaceTree::mergeNode(Node& into, const Node& from) {
    into.own += from.own;
    into.subtree += from.subtree;
    into.rank += from.rank;
    into.ownRank += from.ownRank;
    into.floodRank += from.floodRank;
    into.ownFloodRank += from.ownFloodRank;
    into.flags |= from.flags;
    into.ownFlags |= from.ownFlags;
    into.isBoundary = into.isBoundary || from.isBoundary;
    for (const auto& [index, value] : from.slots) into.slots[index] += value;
    for (const auto& [key, child] : from.children) {
        auto [it, inserted] = into.children.try_emplace(key);
        if (inserted) it->second.name = key;
        mergeNode(it->second, child);
    }
}

PlaceTree PlaceTree::withoutSlots() const {
    PlaceTree copy = *this;
    std::vector<Node*> stack{&copy.root_};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        node->slots.clear();
        for (auto& [name, child] : node->children) stack.push_back(&child);
    }
    return copy;
}

bool PlaceTree::isEmpty() const { return root_.subtree.isZero() && root_.children.empty(); }

}  // namespace morrowlake
