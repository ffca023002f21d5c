#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Foundation/ByteCoding.hpp"
#include "Core/Places/PlaceWeight.hpp"

namespace morrowlake {

// Slot index to weight, kept as pairs sorted by slot: a day has at most 96 slots and rows
// arrive in slot order, so a lookup is a short search, an addition mostly an append, and the
// whole takes a fraction of a map's memory. Reads like a map of int to double.
class PlaceSlots {
public:
    using value_type = std::pair<int, double>;
    using Entries = std::vector<value_type>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    PlaceSlots() = default;
    // Of repeated slots the first stays, as in a map.
    PlaceSlots(std::initializer_list<value_type> entries) {
        for (const value_type& entry : entries)
            if (find(entry.first) == end()) (*this)[entry.first] = entry.second;
    }

    double& operator[](int slot) {
        if (entries_.empty() || entries_.back().first < slot) return entries_.emplace_back(slot, 0.0).second;
        auto it = lowerBound(slot);
        if (it == entries_.end() || it->first != slot) it = entries_.emplace(it, slot, 0.0);
        return it->second;
    }
    const_iterator find(int slot) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), slot,
                                   [](const value_type& entry, int value) { return entry.first < value; });
        return it != entries_.end() && it->first == slot ? it : entries_.end();
    }
    bool contains(int slot) const { return find(slot) != end(); }
    size_t erase(int slot) {
        auto it = lowerBound(slot);
        if (it == entries_.end() || it->first != slot) return 0;
        entries_.erase(it);
        return 1;
    }
    // Gives the memory back as well.
    void clear() { Entries().swap(entries_); }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    size_t capacity() const { return entries_.capacity(); }
    // What the slots would be in a map.
    std::map<int, double> toMap() const { return std::map<int, double>(entries_.begin(), entries_.end()); }

    friend bool operator==(const PlaceSlots&, const PlaceSlots&) = default;

private:
    iterator lowerBound(int slot) {
        return std::lower_bound(entries_.begin(), entries_.end(), slot,
                                [](const value_type& entry, int value) { return entry.first < value; });
    }

    Entries entries_;
};

// One day's (or range's) weight of one kind, keyed by path components. Every record is
// credited to the node at the end of its path and to every node above it.
class PlaceTree {
public:
    // Slot index (900-second interval from the day's start) to weight.
    using Slots = PlaceSlots;

    struct Node {
        std::string name;  // empty for the root
        PlaceWeight own;
        PlaceWeight subtree;
        Slots slots;  // covers the whole subtree
        std::map<std::string, Node> children;
        double rank = 0;
        double ownRank = 0;
        bool isBoundary = false;
        ChangeFlags flags;
        ChangeFlags ownFlags;
        double ownFloodRank = 0;
        double floodRank = 0;

        bool isLeaf() const { return children.empty(); }
        // By rank from high to low, ties by name ascending.
        std::vector<const Node*> orderedChildren() const;
    };

    struct Leaf {
        std::vector<std::string> path;
        PlaceWeight weight;

        friend bool operator==(const Leaf&, const Leaf&) = default;
    };

    explicit PlaceTree(PlaceTreeKind kind);
    // A copy or a move takes the weights, never an open journal.
    PlaceTree(const PlaceTree& other);
    PlaceTree(PlaceTree&& other) noexcept;
    PlaceTree& operator=(const PlaceTree& other);
    PlaceTree& operator=(PlaceTree&& other) noexcept;
    ~PlaceTree();

    const Node& root() const { return root_; }
    PlaceTreeKind kind() const { return kind_; }
    // What the nodes hold in memory, roughly: what caches count the tree by.
    size_t approximateBytes() const;

    // Empty, "." and ".." components are dropped. A slot gains here + away of the weight on
    // every node of the path. Without a rank the record ranks by its nameable weight.
    void add(const std::vector<std::string>& path, const PlaceWeight& weight, std::optional<int> slot = std::nullopt,
             std::optional<double> rank = std::nullopt, ChangeFlags flags = {});
    // The same with slot weights given as they are.
    void add(const std::vector<std::string>& path, const PlaceWeight& weight, const Slots& slots,
             std::optional<double> rank = std::nullopt, ChangeFlags flags = {});
    // The nodes below the root that add passes for the path, made where missing: a place added
    // to many times is walked once. None while a journal is open, as its roll-back may take
    // the nodes away; a route made holds as long as the tree's nodes do.
    using Route = std::vector<Node*>;
    std::optional<Route> route(const std::vector<std::string>& path);
    // The route one component further than `from`, a route of this tree.
    std::optional<Route> route(const Route& from, const std::string& component);
    // The node one component below the end of `from` (a route of this tree), made where
    // missing: the last node of route(from, component) without copying `from`. None while a
    // journal is open or for a component add drops.
    Node* child(const Route& from, const std::string& component);
    // add along a route of this tree.
    void addAlong(const Route& route, const PlaceWeight& weight, std::optional<int> slot, std::optional<double> rank,
                  ChangeFlags flags);
    // The same along `route` and then `last`, a child of its end (from child).
    void addAlong(const Route& route, Node* last, const PlaceWeight& weight, std::optional<int> slot,
                  std::optional<double> rank, ChangeFlags flags);
    // Marks an existing node (path cleaned as by add); creates nothing.
    void markBoundary(const std::vector<std::string>& path);

    // The node at the path taken as it is (not cleaned); the empty path is the root.
    const Node* node(const std::vector<std::string>& path) const;
    // Pre-order, children in orderedChildren order; only nodes whose own weight is not zero.
    std::vector<Leaf> leaves() const;

    // The other tree's kind is not compared.
    void merge(const PlaceTree& other);
    static void mergeNode(Node& into, const Node& from);

    PlaceTree withoutSlots() const&;
    // The same, clearing this tree's slots in place instead of copying it.
    PlaceTree withoutSlots() &&;
    bool isEmpty() const;

    // The tree in ByteWriter's form, every field of every node; decode gives an equal tree
    // (kind included) or throws ByteCodingError.
    void encode(ByteWriter& out) const;
    static PlaceTree decode(ByteReader& in);
    // Every field of every node and the kind.
    friend bool operator==(const PlaceTree& a, const PlaceTree& b);

    // What add and markBoundary change from here on can be taken back by rollBack, which
    // closes the journal: a day's rows still being written are added on top of the settled
    // ones without copying the tree.
    void openJournal();
    void rollBack();

private:
    struct Journal;

    // Along `route` when given, else along the path.
    void record(const std::vector<std::string>& path, const Route* route, const PlaceWeight& weight,
                std::optional<int> slot, const Slots* slots, std::optional<double> rank, ChangeFlags flags,
                Node* last = nullptr);

    Node root_;
    PlaceTreeKind kind_;
    std::unique_ptr<Journal> journal_;
};

}  // namespace morrowlake
