#include "Core/Places/PlaceTree.hpp"

#include <algorithm>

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

PlaceTree::PlaceTree(PlaceTreeKind kind) : kind_(kind) {}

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
        if (inserted) it->second.name = component;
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
