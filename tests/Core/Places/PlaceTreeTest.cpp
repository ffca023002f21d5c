#include "Core/Places/PlaceTree.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace morrowlake;

namespace {

using Path = std::vector<std::string>;

const PlaceTree::Node& at(const PlaceTree& tree, const Path& path) {
    const PlaceTree::Node* node = tree.node(path);
    if (!node) throw std::runtime_error("no node");
    return *node;
}

std::vector<std::string> names(const std::vector<const PlaceTree::Node*>& nodes) {
    std::vector<std::string> result;
    for (const PlaceTree::Node* node : nodes) result.push_back(node->name);
    return result;
}

}  // namespace

TEST(PlaceTreeTest, AddCleansThePathAndCreditsEveryNodeOnIt) {
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add({"a", "", ".", "b", ".."}, PlaceWeight(2, 0, 0));

    EXPECT_EQ(tree.root().subtree, PlaceWeight(2, 0, 0));
    EXPECT_EQ(at(tree, {"a"}).subtree, PlaceWeight(2, 0, 0));
    EXPECT_EQ(at(tree, {"a", "b"}).subtree, PlaceWeight(2, 0, 0));
    EXPECT_TRUE(tree.root().own.isZero());
    EXPECT_TRUE(at(tree, {"a"}).own.isZero());
    EXPECT_EQ(at(tree, {"a", "b"}).own, PlaceWeight(2, 0, 0));
    EXPECT_EQ(at(tree, {"a", "b"}).name, "b");
    EXPECT_EQ(tree.kind(), PlaceTreeKind::changes);

    // node(at:) does not clean: the same dirty path finds nothing.
    EXPECT_EQ(tree.node({"a", ".", "b"}), nullptr);
    EXPECT_EQ(tree.node({}), &tree.root());
}

TEST(PlaceTreeTest, RanksDefaultToNameableWeightAndFloodRecordsAddFloodRank) {
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add({"x", "y"}, PlaceWeight(3, 5, 6, 3));
    for (const Path& path : {Path{}, Path{"x"}, Path{"x", "y"}}) EXPECT_DOUBLE_EQ(at(tree, path).rank, 6);
    EXPECT_DOUBLE_EQ(at(tree, {"x", "y"}).ownRank, 6);
    EXPECT_DOUBLE_EQ(at(tree, {"x"}).ownRank, 0);

    tree.add({"x", "y"}, PlaceWeight(1, 0, 0), std::nullopt, 4.0, ChangeFlags::bulkCopy);
    tree.add({"x", "z"}, PlaceWeight(1, 0, 0), std::nullopt, 9.0, ChangeFlags::coalesced);
    for (const Path& path : {Path{}, Path{"x"}, Path{"x", "y"}}) EXPECT_DOUBLE_EQ(at(tree, path).floodRank, 4);
    EXPECT_DOUBLE_EQ(at(tree, {"x", "z"}).floodRank, 0);
    EXPECT_DOUBLE_EQ(at(tree, {"x", "y"}).ownFloodRank, 4);
    EXPECT_DOUBLE_EQ(at(tree, {"x"}).ownFloodRank, 0);
    EXPECT_DOUBLE_EQ(tree.root().rank, 6 + 4 + 9);

    EXPECT_EQ(at(tree, {"x"}).flags, ChangeFlags::bulkCopy | ChangeFlags::coalesced);
    EXPECT_TRUE(at(tree, {"x"}).ownFlags.isEmpty());
    EXPECT_EQ(at(tree, {"x", "z"}).ownFlags, ChangeFlags::coalesced);
}

TEST(PlaceTreeTest, SlotsCoverTheWholePath) {
    PlaceTree tree(PlaceTreeKind::attention);
    tree.add({"app", "doc"}, PlaceWeight(2, 1, 0), 3);
    for (const Path& path : {Path{}, Path{"app"}, Path{"app", "doc"}}) EXPECT_EQ(at(tree, path).slots, (PlaceTree::Slots{{3, 3}}));

    PlaceTree mapped(PlaceTreeKind::attention);
    mapped.add({"app", "doc"}, PlaceWeight(2, 1, 0), PlaceTree::Slots{{3, 10}});
    mapped.add({"app"}, PlaceWeight(2, 1, 0), PlaceTree::Slots{{3, 1}, {5, 2}});
    EXPECT_EQ(at(mapped, {"app", "doc"}).slots, (PlaceTree::Slots{{3, 10}}));
    EXPECT_EQ(at(mapped, {"app"}).slots, (PlaceTree::Slots{{3, 11}, {5, 2}}));
    EXPECT_EQ(mapped.root().slots, at(mapped, {"app"}).slots);

    PlaceTree stripped = mapped.withoutSlots();
    EXPECT_TRUE(stripped.root().slots.empty());
    EXPECT_TRUE(at(stripped, {"app", "doc"}).slots.empty());
    EXPECT_EQ(at(stripped, {"app"}).subtree, at(mapped, {"app"}).subtree);
    EXPECT_FALSE(at(mapped, {"app", "doc"}).slots.empty());
}

TEST(PlaceTreeTest, BoundariesMarkOnlyExistingNodes) {
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add({"a", "b"}, PlaceWeight(1, 0, 0));
    tree.markBoundary({"a", "missing"});
    EXPECT_EQ(tree.node({"a", "missing"}), nullptr);
    EXPECT_FALSE(at(tree, {"a"}).isBoundary);
    tree.markBoundary({"a", ".", "b", ""});
    EXPECT_TRUE(at(tree, {"a", "b"}).isBoundary);
    EXPECT_FALSE(at(tree, {"a"}).isBoundary);
}

TEST(PlaceTreeTest, OrderedChildrenByRankThenName) {
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add({"b"}, PlaceWeight(5, 0, 0));
    tree.add({"a"}, PlaceWeight(5, 0, 0));
    tree.add({"c"}, PlaceWeight(7, 0, 0));
    EXPECT_EQ(names(tree.root().orderedChildren()), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_FALSE(tree.root().isLeaf());
    EXPECT_TRUE(at(tree, {"a"}).isLeaf());
}

TEST(PlaceTreeTest, LeavesArePreOrderAndSkipZeroOwnWeight) {
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add({}, PlaceWeight(1, 0, 0));
    tree.add({"p"}, PlaceWeight(1, 0, 0));
    tree.add({"p", "small"}, PlaceWeight(1, 0, 0));
    tree.add({"p", "big"}, PlaceWeight(4, 0, 0));
    tree.add({"q", "deep"}, PlaceWeight(9, 0, 0));
    const std::vector<PlaceTree::Leaf> expected{
        {{}, PlaceWeight(1, 0, 0)},
        {{"q", "deep"}, PlaceWeight(9, 0, 0)},
        {{"p"}, PlaceWeight(1, 0, 0)},
        {{"p", "big"}, PlaceWeight(4, 0, 0)},
        {{"p", "small"}, PlaceWeight(1, 0, 0)},
    };
    EXPECT_EQ(tree.leaves(), expected);

    PlaceTree zero(PlaceTreeKind::changes);
    EXPECT_TRUE(zero.isEmpty());
    zero.add({"x"}, PlaceWeight::zero);
    EXPECT_FALSE(zero.isEmpty());
    EXPECT_TRUE(zero.leaves().empty());
}

TEST(PlaceTreeTest, MergeAddsEverythingAndKeepsAgentAwayWithinAway) {
    PlaceTree a(PlaceTreeKind::changes);
    a.add({"x"}, PlaceWeight(0, 1, 0, 1), 2, 3.0, ChangeFlags::flood);
    PlaceTree b(PlaceTreeKind::changes);
    b.add({"x"}, PlaceWeight(0, 0, 0, 1), 2, 1.0, ChangeFlags::collapsed);
    b.add({"x", "y"}, PlaceWeight(2, 0, 0), 4);
    b.markBoundary({"x"});

    a.merge(b);
    const PlaceTree::Node& x = at(a, {"x"});
    EXPECT_EQ(x.own, PlaceWeight(0, 1, 0, 1));
    EXPECT_EQ(x.subtree, PlaceWeight(2, 1, 0, 1));
    EXPECT_DOUBLE_EQ(x.rank, 3 + 1 + 2);
    EXPECT_DOUBLE_EQ(x.ownRank, 4);
    EXPECT_DOUBLE_EQ(x.floodRank, 3);
    EXPECT_DOUBLE_EQ(x.ownFloodRank, 3);
    EXPECT_EQ(x.flags, ChangeFlags::flood | ChangeFlags::collapsed);
    EXPECT_TRUE(x.isBoundary);
    EXPECT_EQ(x.slots, (PlaceTree::Slots{{2, 1}, {4, 2}}));
    EXPECT_EQ(at(a, {"x", "y"}).name, "y");
    EXPECT_EQ(a.root().subtree, PlaceWeight(2, 1, 0, 1));
    EXPECT_EQ(a.root().name, "");
}

TEST(PlaceTreeTest, VeryDeepPathsNeedNoRecursionToFillOrList) {
    PlaceTree tree(PlaceTreeKind::changes);
    Path path(2048, "d");
    tree.add(path, PlaceWeight(1, 0, 0));
    EXPECT_DOUBLE_EQ(at(tree, path).rank, 1);
    ASSERT_EQ(tree.leaves().size(), 1u);
    EXPECT_EQ(tree.leaves()[0].path.size(), 2048u);
    PlaceTree copy = tree.withoutSlots();
    copy.merge(tree);
    EXPECT_DOUBLE_EQ(at(copy, path).rank, 2);
}

namespace {

// Every field of every node, children in name order.
std::string dumped(const PlaceTree::Node& node, const std::string& path = "") {
    std::string text = path + " " + std::to_string(node.own.here) + "/" + std::to_string(node.own.away) + " " +
                       std::to_string(node.subtree.here) + " r" + std::to_string(node.rank) + "/" +
                       std::to_string(node.ownRank) + " f" + std::to_string(node.flags.rawValue) + "/" +
                       std::to_string(node.ownFlags.rawValue) + " x" + std::to_string(node.floodRank) +
                       (node.isBoundary ? " B" : "") + " [";
    for (const auto& [slot, value] : node.slots) text += std::to_string(slot) + ":" + std::to_string(value) + " ";
    text += "]\n";
    for (const auto& [name, child] : node.children) text += dumped(child, path + "/" + name);
    return text;
}

}  // namespace

// Records and marks made after the journal opens are taken back whole, new nodes too; a copy
// never carries the journal.
TEST(PlaceTreeTest, ARollBackRestoresTheTreeAsItWasWhenTheJournalOpened) {
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add({"code", "app", "a.c"}, PlaceWeight(3, 1, 0), 2);
    tree.add({"code", "lib"}, PlaceWeight(1, 0, 1), 4, std::nullopt, ChangeFlags(ChangeFlags::floodValue));
    tree.markBoundary({"code"});
    const std::string before = dumped(tree.root());

    for (int round = 0; round < 2; ++round) {
        tree.openJournal();
        tree.add({"code", "app", "a.c"}, PlaceWeight(2, 0, 0), 3, 7.0, ChangeFlags(ChangeFlags::bulkCopyValue));
        tree.add({"code", "new", "deep", "b.c"}, PlaceWeight(5, 0, 0), 9);
        tree.add({"other"}, PlaceWeight(1, 1, 1), 1, std::nullopt, ChangeFlags(ChangeFlags::floodValue));
        tree.markBoundary({"code", "app"});
        tree.markBoundary({"code", "new", "deep"});
        tree.markBoundary({"code"});
        const PlaceTree copy = tree;
        ASSERT_NE(dumped(tree.root()), before);
        tree.rollBack();
        EXPECT_EQ(dumped(tree.root()), before) << "round " << round;
        EXPECT_NE(copy.node({"code", "new", "deep", "b.c"}), nullptr);
    }
    tree.rollBack();  // nothing open: nothing changes
    EXPECT_EQ(dumped(tree.root()), before);
}

TEST(PlaceTreeTest, StrippingSlotsInPlaceGivesTheCopysTreeAndDropsAnOpenJournal) {
    PlaceTree tree(PlaceTreeKind::changes);
    tree.add({"code", "app", "a.c"}, PlaceWeight(3, 1, 0), 2);
    tree.add({"code", "lib"}, PlaceWeight(1, 0, 1), PlaceTree::Slots{{4, 1}, {7, 2}}, 5.0, ChangeFlags(ChangeFlags::floodValue));
    tree.markBoundary({"code"});
    tree.openJournal();
    tree.add({"code", "new"}, PlaceWeight(2, 0, 0), 9);
    const std::string copied = dumped(tree.withoutSlots().root());
    EXPECT_NE(copied, dumped(tree.root()));  // the copy left this tree's slots alone

    PlaceTree stripped = std::move(tree).withoutSlots();
    EXPECT_EQ(dumped(stripped.root()), copied);
    // The journal went with the move: a roll-back takes nothing out.
    stripped.rollBack();
    EXPECT_EQ(dumped(stripped.root()), copied);
}

TEST(PlaceTreeTest, AddingAlongARouteEqualsAddingAlongItsPathAndAJournalGetsNoRoute) {
    PlaceTree byPath(PlaceTreeKind::changes), byRoute(PlaceTreeKind::changes);
    const Path file{"code", "", "app", ".", "a.c"};
    const std::optional<PlaceTree::Route> route = byRoute.route(file);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->size(), 3u);  // the cleaned path
    for (PlaceTree* tree : {&byPath, &byRoute}) tree->add({"code", "lib"}, PlaceWeight(1, 0, 1), 4);
    for (int row = 0; row < 3; ++row) {
        const PlaceWeight weight(row + 1, 0.5, 0);
        const ChangeFlags flags(row == 1 ? ChangeFlags::floodValue : 0);
        byPath.add(file, weight, row, 0.3 * row, flags);
        byRoute.addAlong(*route, weight, row, 0.3 * row, flags);
    }
    EXPECT_EQ(dumped(byRoute.root()), dumped(byPath.root()));

    // A peek's nodes go at the roll-back: no route is made while a journal is open, and one
    // made before it still credits through the journal.
    byRoute.openJournal();
    EXPECT_FALSE(byRoute.route({"code", "new"}));
    byRoute.addAlong(*route, PlaceWeight(9, 0, 0), 5, std::nullopt, {});
    byRoute.rollBack();
    EXPECT_EQ(dumped(byRoute.root()), dumped(byPath.root()));
}

TEST(PlaceTreeTest, AddingAlongAFoldersRouteAndItsChildEqualsAddingAlongTheFilesPath) {
    PlaceTree byPath(PlaceTreeKind::changes), byChild(PlaceTreeKind::changes);
    const Path folder{"code", "", "app"};
    const std::optional<PlaceTree::Route> route = byChild.route(folder);
    const std::optional<PlaceTree::Route> top = byChild.route({});
    ASSERT_TRUE(route && top);
    EXPECT_EQ(byChild.child(*route, "."), nullptr);  // a component add drops
    EXPECT_EQ(byChild.child(*route, ""), nullptr);
    PlaceTree::Node* file = byChild.child(*route, "a.c");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(byChild.child(*route, "a.c"), file);  // the same node again
    PlaceTree::Node* rootFile = byChild.child(*top, "b.c");
    ASSERT_NE(rootFile, nullptr);
    for (PlaceTree* tree : {&byPath, &byChild}) tree->add({"code", "lib"}, PlaceWeight(1, 0, 1), 4);
    for (int row = 0; row < 3; ++row) {
        const PlaceWeight weight(row + 1, 0.5, 0);
        const ChangeFlags flags(row == 1 ? ChangeFlags::floodValue : 0);
        byPath.add({"code", "app", "a.c"}, weight, row, 0.3 * row, flags);
        byChild.addAlong(*route, file, weight, row, 0.3 * row, flags);
        // No last node: the folder's own route.
        byPath.add(folder, weight, row + 1, std::nullopt, {});
        byChild.addAlong(*route, nullptr, weight, row + 1, std::nullopt, {});
        byPath.add({"b.c"}, weight, row, std::nullopt, flags);
        byChild.addAlong(*top, rootFile, weight, row, std::nullopt, flags);
    }
    EXPECT_EQ(dumped(byChild.root()), dumped(byPath.root()));

    // No node is made while a journal is open: a roll-back would take it away.
    byChild.openJournal();
    EXPECT_EQ(byChild.child(*route, "new.c"), nullptr);
    byChild.rollBack();
    EXPECT_EQ(dumped(byChild.root()), dumped(byPath.root()));
}

// Every field of every node comes back: a stored day's trees must roll up as the built ones.
TEST(PlaceTreeTest, EncodedTreesDecodeToEqualTrees) {
    struct Shape {
        const char* name;
        std::function<PlaceTree()> make;
    };
    const Shape shapes[] = {
        {"empty", [] { return PlaceTree(PlaceTreeKind::websites); }},
        {"deep path",
         [] {
             PlaceTree tree(PlaceTreeKind::changes);
             Path path;
             for (int i = 0; i < 300; ++i) path.push_back("d" + std::to_string(i));
             tree.add(path, PlaceWeight(3, 1, 2), 7, std::nullopt, ChangeFlags::flood);
             path.resize(150);
             path.push_back("side");
             tree.add(path, PlaceWeight(1, 0, 0), 8, 0.25, ChangeFlags::collapsed);
             return tree;
         }},
        {"non-ASCII names and a boundary",
         [] {
             PlaceTree tree(PlaceTreeKind::attention);
             tree.add({"Zürich", "日本語", "naïve café"}, PlaceWeight(60, 30, 90));
             tree.add({"Zürich", "Ελληνικά"}, PlaceWeight(0, 45, 0), 3);
             tree.markBoundary({"Zürich"});
             return tree;
         }},
        {"slots at the day's edges",
         [] {
             PlaceTree tree(PlaceTreeKind::agents);
             PlaceTree::Slots slots{{0, 0.5}, {47, 1e-9}, {95, 1e12}, {99, -0.0}};
             tree.add({"a", "b"}, PlaceWeight(0.1, 0.2, 0.3, 0.15), slots, -1.5, ChangeFlags(ChangeFlags::bulkCopyValue));
             tree.add({"a"}, PlaceWeight(2, 0, 0), -1);
             return tree;
         }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const PlaceTree tree = shape.make();
        ByteWriter out;
        tree.encode(out);
        ByteReader in(out.bytes());
        const PlaceTree decoded = PlaceTree::decode(in);
        EXPECT_TRUE(in.atEnd());
        EXPECT_TRUE(decoded == tree);
        EXPECT_EQ(decoded.kind(), tree.kind());
        EXPECT_EQ(decoded.leaves(), tree.leaves());
        // Any cut short of the end fails rather than giving a smaller tree.
        for (size_t cut : {size_t(0), out.bytes().size() / 2, out.bytes().size() - 1}) {
            ByteReader shorter(std::string_view(out.bytes()).substr(0, cut));
            EXPECT_THROW(PlaceTree::decode(shorter), ByteCodingError) << cut;
        }
    }
    // The comparison sees a changed field deep down.
    PlaceTree a = shapes[1].make(), b = shapes[1].make();
    b.markBoundary({"d0", "d1", "d2"});
    EXPECT_FALSE(a == b);
}
