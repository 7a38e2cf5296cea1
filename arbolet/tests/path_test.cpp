/*
 * Checks path handling against plain nested vectors: finding a node or child list by path, testing
 * whether one path holds another, and working out where a moved node lands. A small node type is
 * hooked up through a traits specialization, through which the templates reach its name and child
 * lists. The containment, move and hash checks need no tree; they work on index lists alone. The
 * order of the change variants is pinned at compile time.
 */
#include "arbolet/change.hpp"
#include "arbolet/node.hpp"
#include "arbolet/path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using arbolet::NodePath;

namespace {

struct Item {
    std::string label;
    std::vector<Item> items;
};

} // namespace

// Must stand before the first use of the traits for Item, which is the concept check just below.
// The accessors hand out references and a view into the item itself, so results last no longer
// than the item, and writes through children_mut change the real tree.
template <>
struct arbolet::NodeTraits<Item> {
    static std::string_view name(const Item& i) { return i.label; }
    static const std::vector<Item>& children(const Item& i) { return i.items; }
    static std::vector<Item>& children_mut(Item& i) { return i.items; }
    static bool accepts_children(const Item&) { return true; }
};

static_assert(arbolet::TreeNode<Item>);
static_assert(!arbolet::TreeNode<int>);

// The tag of each change is its position in the variant.
template <std::size_t I, class T>
constexpr bool tag_is = std::is_same_v<std::variant_alternative_t<I, arbolet::Change>, T>;
// Putting a new alternative ahead of these, or reordering them, shifts the indices and stops the
// build here.
static_assert(tag_is<0, arbolet::change::Insert>);
static_assert(tag_is<1, arbolet::change::Move>);
static_assert(tag_is<2, arbolet::change::Swap>);
static_assert(tag_is<3, arbolet::change::Remove>);
static_assert(tag_is<4, arbolet::change::Dissolve>);
static_assert(tag_is<5, arbolet::change::Rename>);

namespace {

// a, b (b0, b1 (b10)), c
std::vector<Item> sample() {
    return {
        {"a", {}},
        {"b", {{"b0", {}}, {"b1", {{"b10", {}}}}}},
        {"c", {}},
    };
}

// The empty path stands for the root list and names no node, so it gives null, as does an index
// past the end or a step below a leaf. SIZE_MAX probes the bounds check itself, where adding one
// to the index would wrap to 0.
TEST(ArboletNodePaths, NodeAtMut) {
    const struct {
        NodePath path;
        const char* expected; // nullptr: no node
    } cases[] = {
        {{}, nullptr},
        {{0}, "a"},
        {{2}, "c"},
        {{3}, nullptr},
        {{1, 1}, "b1"},
        {{1, 1, 0}, "b10"},
        {{1, 2}, nullptr},
        {{1, 1, 0, 0}, nullptr},
        {{0, 0}, nullptr},
        {{SIZE_MAX}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<Item> roots = sample();
        Item* found = arbolet::node_at_mut(roots, c.path);
        if (c.expected == nullptr)
            EXPECT_EQ(found, nullptr) << ::testing::PrintToString(c.path);
        else if (found == nullptr)
            ADD_FAILURE() << "no node at " << ::testing::PrintToString(c.path);
        else
            EXPECT_EQ(found->label, c.expected) << ::testing::PrintToString(c.path);
    }
}

// Unlike the node lookup, the empty path succeeds here and gives the root list, even when that
// list is empty. A leaf gives its own empty list and not null, so it can take a first child.
// Addresses are compared to rule out copies.
TEST(ArboletNodePaths, ChildrenAtMut) {
    std::vector<Item> roots = sample();
    EXPECT_EQ(arbolet::children_at_mut(roots, NodePath{}), &roots);
    EXPECT_EQ(arbolet::children_at_mut(roots, NodePath{1}), &roots[1].items);
    EXPECT_EQ(arbolet::children_at_mut(roots, NodePath{1, 1, 0}),
              &roots[1].items[1].items[0].items);
    EXPECT_EQ(arbolet::children_at_mut(roots, NodePath{3}), nullptr);
    EXPECT_EQ(arbolet::children_at_mut(roots, NodePath{1, 2}), nullptr);

    // Writes go to the tree itself.
    arbolet::children_at_mut(roots, NodePath{0})->push_back({"a0", {}});
    EXPECT_EQ(arbolet::node_at_mut(roots, NodePath{0, 0})->label, "a0");

    std::vector<Item> none;
    EXPECT_EQ(arbolet::children_at_mut(none, NodePath{}), &none);
    EXPECT_EQ(arbolet::children_at_mut(none, NodePath{0}), nullptr);
    EXPECT_EQ(arbolet::node_at_mut(none, NodePath{0}), nullptr);
}

TEST(ArboletNodePaths, DeepPathsWalkWithoutRecursion) {
    constexpr std::size_t depth = 100000;
    std::vector<Item> roots(1);
    Item* at = &roots[0];
    for (std::size_t i = 0; i < depth; ++i) {
        at->items.push_back({std::to_string(i), {}});
        at = &at->items.back();
    }
    NodePath path(depth + 1, 0);
    EXPECT_EQ(arbolet::node_at_mut(roots, path), at);
    path.back() = 1;
    EXPECT_EQ(arbolet::node_at_mut(roots, path), nullptr);
    // Item has no iterative destructor; take the chain apart from the top.
    while (!roots.empty()) {
        // Taking the children out first leaves the old root with an empty list, so its destructor
        // has nothing to descend into. Destroying the chain whole would recurse about 100000
        // levels.
        std::vector<Item> next = std::move(roots[0].items);
        roots = std::move(next);
    }
}

TEST(ArboletNodePaths, ContainsMoveAndSwapChecks) {
    const struct {
        NodePath p;
        NodePath q;
        bool contains;      // p contains q
        bool can_move_into; // from p into q
        bool can_swap;
    } cases[] = {
        {{1}, {1}, true, false, false},
        {{1}, {1, 0}, true, false, false},
        {{1, 0}, {1}, false, true, false},
        {{1}, {2}, false, true, true},
        {{0}, {0, 2}, true, false, false},
        {{0, 2}, {0}, false, true, false},
        {{0, 2}, {1}, false, true, true},
        {{0, 2}, {0, 3}, false, true, true},
        {{0, 2, 5}, {0, 3}, false, true, true},
        {{2}, {}, false, true, false},
        {{}, {}, true, false, false},
        {{}, {4}, true, false, false},
        {{1, 2}, {1, 2, 0, 0}, true, false, false},
    };
    // In each row can_move_into is the opposite of contains, and a swap needs that neither path
    // holds the other. So [1,0] may move into [1], its own parent, but cannot trade places with
    // it.
    for (const auto& c : cases) {
        const std::string what =
            ::testing::PrintToString(c.p) + " " + ::testing::PrintToString(c.q);
        EXPECT_EQ(arbolet::contains(c.p, c.q), c.contains) << what;
        EXPECT_EQ(arbolet::can_move_into(c.p, c.q), c.can_move_into) << what;
        EXPECT_EQ(arbolet::can_swap(c.p, c.q), c.can_swap) << what;
        EXPECT_EQ(arbolet::can_swap(c.q, c.p), c.can_swap) << "swapped " << what;
    }
}

// The index counts places with the node still where it was. Moving [0] into the roots at 3 lands
// on 2, and moving [0,2] into [0,5,1] turns that target into [0,4,1], because the removal closes
// up the siblings after [0,2].
TEST(ArboletNodePaths, MovedPathCountsTheRemovalAsDrawn) {
    const struct {
        NodePath from;
        NodePath into;
        std::size_t index;
        NodePath landing;
    } cases[] = {
        {{0}, {}, 3, {2}},          // down its own list: the places after it close up
        {{2}, {}, 0, {0}},          // up its own list
        {{1}, {}, 1, {1}},          // the gap right before itself
        {{0}, {2}, 2, {1, 2}},      // into a later sibling, which moves up
        {{2}, {0}, 1, {0, 1}},      // into an earlier sibling
        {{1, 0}, {1}, 3, {1, 2}},   // within a child list
        {{1, 0}, {}, 0, {0}},       // out to the roots
        {{0, 2}, {0, 5, 1}, 0, {0, 4, 1, 0}},
        {{0, 2}, {1, 3}, 1, {1, 3, 1}}, // another subtree is untouched
    };
    for (const auto& c : cases)
        EXPECT_EQ(arbolet::moved_path(c.from, c.into, c.index), c.landing)
            << ::testing::PrintToString(c.from) << " into " << ::testing::PrintToString(c.into) << " at " << c.index;
}

TEST(ArboletNodePaths, HashTellsPrefixesAndSplitsApart) {
    std::unordered_set<std::size_t> seen;
    const NodePath paths[] = {{},     {0},    {0, 0}, {1},       {0, 1},
                              {1, 0}, {1, 2}, {12},   {1, 2, 0}, {0, 0, 0}};
    for (const NodePath& p : paths) EXPECT_TRUE(seen.insert(arbolet::PathHash{}(p)).second);
    EXPECT_EQ(arbolet::PathHash{}(NodePath{3, 4}), arbolet::PathHash{}(NodePath{3, 4}));
}

} // namespace
