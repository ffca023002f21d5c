#include "Core/Places/PlaceTree.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Core/Foundation/HeapBytes.hpp"

namespace morrowlake {

namespace {

bool isKeptComponent(const std::string& component) { return !component.empty() && component != "." && component != ".."; }

// Deeper than any path a day records: bytes that claim more are no tree of ours.
constexpr int maximumDecodedDepth = 4096;

void encodeWeight(ByteWriter& out, const PlaceWeight& weight) {
    for (double value : {weight.here, weight.away, weight.agent, weight.agentAway}) out.real(value);
}

PlaceWeight decodeWeight(ByteReader& in) {
    // Field by field: the constructors would clamp what was stored.
    PlaceWeight weight;
    weight.here = in.real();
    weight.away = in.real();
    weight.agent = in.real();
    weight.agentAway = in.real();
    return weight;
}

void encodeNode(ByteWriter& out, const PlaceTree::Node& node) {
    out.text(node.name);
    encodeWeight(out, node.own);
    encodeWeight(out, node.subtree);
    out.unsignedValue(node.slots.size());
    for (const auto& [slot, weight] : node.slots) {
        out.signedValue(slot);
        out.real(weight);
    }
    for (double value : {node.rank, node.ownRank, node.ownFloodRank, node.floodRank}) out.real(value);
    out.boolean(node.isBoundary);
    out.signedValue(node.flags.rawValue);
    out.signedValue(node.ownFlags.rawValue);
    out.unsignedValue(node.children.size());
    for (const auto& [name, child] : node.children) encodeNode(out, child);
}

void decodeNode(ByteReader& in, PlaceTree::Node& node, int depth) {
    if (depth > maximumDecodedDepth) throw ByteCodingError("The stored tree is deeper than any day's");
    node.name = std::string(in.text());
    node.own = decodeWeight(in);
    node.subtree = decodeWeight(in);
    const size_t slots = in.count(in.remaining() / 2);
    int previous = 0;
    for (size_t i = 0; i < slots; ++i) {
        const int64_t slot = in.signedValue();
        if (slot < INT32_MIN || slot > INT32_MAX || (i > 0 && slot <= previous))
            throw ByteCodingError("The stored slots are out of order");
        previous = int(slot);
        node.slots[previous] = in.real();
    }
    node.rank = in.real();
    node.ownRank = in.real();
    node.ownFloodRank = in.real();
    node.floodRank = in.real();
    node.isBoundary = in.boolean();
    node.flags = ChangeFlags(in.signedValue());
    node.ownFlags = ChangeFlags(in.signedValue());
    const size_t children = in.count(in.remaining());
    for (size_t i = 0; i < children; ++i) {
        PlaceTree::Node child;
        decodeNode(in, child, depth + 1);
        if (!node.children.empty() && !(node.children.rbegin()->first < child.name))
            throw ByteCodingError("The stored children are out of order");
        std::string name = child.name;
        node.children.emplace_hint(node.children.end(), std::move(name), std::move(child));
    }
}

bool sameNode(const PlaceTree::Node& a, const PlaceTree::Node& b) {
    if (a.name != b.name || !(a.own == b.own) || !(a.subtree == b.subtree) || !(a.slots == b.slots) ||
        a.rank != b.rank || a.ownRank != b.ownRank || a.isBoundary != b.isBoundary || a.flags != b.flags ||
        a.ownFlags != b.ownFlags || a.ownFloodRank != b.ownFloodRank || a.floodRank != b.floodRank ||
        a.children.size() != b.children.size())
        return false;
    for (auto x = a.children.begin(), y = b.children.begin(); x != a.children.end(); ++x, ++y)
        if (x->first != y->first || !sameNode(x->second, y->second)) return false;
    return true;
}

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
    // A node's fields but its name, slots and children.
    struct Scalars {
        Node* node;
        PlaceWeight own, subtree;
        double rank, ownRank, ownFloodRank, floodRank;
        bool isBoundary;
        ChangeFlags flags, ownFlags;
    };
    struct SlotChange {
        Node* node;
        int slot;
        std::optional<double> before;  // none: the slot was added
    };
    std::vector<Scalars> saved;
    std::vector<SlotChange> slots;                       // in order made
    std::unordered_set<const Node*> savedNodes;
    std::unordered_set<const Node*> made;                // since the opening: they go whole
    std::vector<std::pair<Node*, std::string>> created;  // parent, child name, in order made
    std::vector<Node*> marked;

    // Whether the node's changes must be written down: it is older than the journal.
    bool touch(Node& node) {
        if (made.contains(&node)) return false;
        if (!savedNodes.insert(&node).second) return true;
        saved.push_back({&node, node.own, node.subtree, node.rank, node.ownRank, node.ownFloodRank, node.floodRank,
                         node.isBoundary, node.flags, node.ownFlags});
        return true;
    }
    // Slots of nodes made since the opening go with their nodes.
    void slot(Node& node, int index) {
        auto found = node.slots.find(index);
        slots.push_back({&node, index, found == node.slots.end() ? std::nullopt : std::optional(found->second)});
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

void PlaceTree::openJournal() { journal_ = std::make_unique<Journal>(); }

void PlaceTree::rollBack() {
    if (!journal_) return;
    std::unique_ptr<Journal> journal = std::move(journal_);
    for (Node* node : journal->marked) node->isBoundary = false;
    for (const Journal::Scalars& before : journal->saved) {
        Node& node = *before.node;
        node.own = before.own;
        node.subtree = before.subtree;
        node.rank = before.rank;
        node.ownRank = before.ownRank;
        node.ownFloodRank = before.ownFloodRank;
        node.floodRank = before.floodRank;
        node.isBoundary = before.isBoundary;
        node.flags = before.flags;
        node.ownFlags = before.ownFlags;
    }
    // Newest first, so each slot gets back the value it had before its first change.
    for (auto it = journal->slots.rbegin(); it != journal->slots.rend(); ++it) {
        if (it->before) it->node->slots[it->slot] = *it->before;
        else it->node->slots.erase(it->slot);
    }
    // Newest first: a node made later may lie below one made earlier.
    for (auto it = journal->created.rbegin(); it != journal->created.rend(); ++it) it->first->children.erase(it->second);
}

void PlaceTree::add(const std::vector<std::string>& path, const PlaceWeight& weight, std::optional<int> slot,
                    std::optional<double> rank, ChangeFlags flags) {
    record(path, nullptr, weight, slot, nullptr, rank, flags);
}

void PlaceTree::add(const std::vector<std::string>& path, const PlaceWeight& weight, const Slots& slots,
                    std::optional<double> rank, ChangeFlags flags) {
    record(path, nullptr, weight, std::nullopt, &slots, rank, flags);
}

void PlaceTree::addAlong(const Route& route, const PlaceWeight& weight, std::optional<int> slot,
                         std::optional<double> rank, ChangeFlags flags) {
    static const std::vector<std::string> unused;
    record(unused, &route, weight, slot, nullptr, rank, flags);  // a route comes with no path
}

void PlaceTree::addAlong(const Route& route, Node* last, const PlaceWeight& weight, std::optional<int> slot,
                         std::optional<double> rank, ChangeFlags flags) {
    static const std::vector<std::string> unused;
    record(unused, &route, weight, slot, nullptr, rank, flags, last);
}

PlaceTree::Node* PlaceTree::child(const Route& from, const std::string& component) {
    if (journal_ || !isKeptComponent(component)) return nullptr;
    Node* node = from.empty() ? &root_ : from.back();
    auto [it, inserted] = node->children.try_emplace(component);
    if (inserted) it->second.name = component;
    return &it->second;
}

std::optional<PlaceTree::Route> PlaceTree::route(const std::vector<std::string>& path) {
    if (journal_) return std::nullopt;
    Route route;
    route.reserve(path.size());
    Node* node = &root_;
    for (const std::string& component : path) {
        if (!isKeptComponent(component)) continue;
        auto [it, inserted] = node->children.try_emplace(component);
        if (inserted) it->second.name = component;
        node = &it->second;
        route.push_back(node);
    }
    return route;
}

std::optional<PlaceTree::Route> PlaceTree::route(const Route& from, const std::string& component) {
    if (journal_) return std::nullopt;
    Route route;
    route.reserve(from.size() + 1);
    route = from;
    if (!isKeptComponent(component)) return route;
    Node* node = route.empty() ? &root_ : route.back();
    auto [it, inserted] = node->children.try_emplace(component);
    if (inserted) it->second.name = component;
    route.push_back(&it->second);
    return route;
}

void PlaceTree::record(const std::vector<std::string>& path, const Route* route, const PlaceWeight& weight,
                       std::optional<int> slot, const Slots* slots, std::optional<double> rank, ChangeFlags flags,
                       Node* last) {
    const double r = rank.value_or(weight.nameable());
    const bool flood = flags.isFlood();
    // Iterative so a very deep path costs no stack.
    Node* node = &root_;
    auto credit = [&](Node& n) {
        const bool journaled = journal_ && journal_->touch(n);
        n.subtree += weight;
        n.rank += r;
        n.flags |= flags;
        if (flood) n.floodRank += r;
        if (slot) {
            if (journaled) journal_->slot(n, *slot);
            n.slots[*slot] += weight.here + weight.away;
        }
        if (slots)
            for (const auto& [index, value] : *slots) {
                if (journaled) journal_->slot(n, index);
                n.slots[index] += value;
            }
    };
    credit(*node);
    if (route) {
        for (Node* next : *route) {
            node = next;
            credit(*node);
        }
        if (last) {
            node = last;
            credit(*node);
        }
    }
    // A route comes with no path.
    for (const std::string& component : path) {
        if (!isKeptComponent(component)) continue;
        auto [it, inserted] = node->children.try_emplace(component);
        if (inserted) {
            it->second.name = component;
            if (journal_) {
                journal_->created.emplace_back(node, component);
                journal_->made.insert(&it->second);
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

PlaceTree PlaceTree::withoutSlots() const& { return PlaceTree(*this).withoutSlots(); }

PlaceTree PlaceTree::withoutSlots() && {
    PlaceTree stripped = std::move(*this);
    std::vector<Node*> stack{&stripped.root_};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        node->slots.clear();
        for (auto& [name, child] : node->children) stack.push_back(&child);
    }
    return stripped;
}

void PlaceTree::encode(ByteWriter& out) const {
    out.unsignedValue(kind_.value);
    encodeNode(out, root_);
}

PlaceTree PlaceTree::decode(ByteReader& in) {
    const size_t kind = in.count(PlaceTreeKind::agents);
    PlaceTree tree{PlaceTreeKind(PlaceTreeKind::Value(kind))};
    decodeNode(in, tree.root_, 0);
    return tree;
}

bool operator==(const PlaceTree& a, const PlaceTree& b) { return a.kind_ == b.kind_ && sameNode(a.root_, b.root_); }

bool PlaceTree::isEmpty() const { return root_.subtree.isZero() && root_.children.empty(); }

namespace {

size_t nodeBytes(const PlaceTree::Node& node) {
    // A map node's own bookkeeping besides its value.
    constexpr size_t nodeOverhead = 48;
    size_t bytes = heapBytes(node.name) + node.slots.capacity() * sizeof(PlaceTree::Slots::value_type);
    for (const auto& [name, child] : node.children)
        bytes += sizeof(std::pair<const std::string, PlaceTree::Node>) + nodeOverhead + heapBytes(name) + nodeBytes(child);
    return bytes;
}

}  // namespace

size_t PlaceTree::approximateBytes() const { return nodeBytes(root_); }


}  // namespace morrowlake
