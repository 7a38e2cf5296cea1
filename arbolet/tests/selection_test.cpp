/*
 * Checks the selection state of a tree, first through its own operations and then through range
 * selection over the visible rows. A selection holds a primary path, an ordered list of others and
 * an anchor from which ranges start, along with flags for its owner. Clicks and toggles move the
 * anchor, while a range drawn from it leaves it alone, so repeated ranges pivot on the same row.
 * Many tests compare a printed form that covers primary, others and anchor in one string.
 */
#include "arbolet/selection.hpp"

#include <gtest/gtest.h>

#include <string>

using arbolet::NodePath;
using arbolet::Selection;

namespace {

const NodePath A{0};
const NodePath B{1};
const NodePath C{2};
const NodePath D{3};

// "primary | others | anchor", e.g. "[2] | [0] [1] | [2]"; "-" for none.
std::string describe(const Selection& s) {
    auto path = [](const NodePath& p) {
        std::string out = "[";
        for (std::size_t i = 0; i < p.size(); ++i) out += (i ? "," : "") + std::to_string(p[i]);
        return out + "]";
    };
    std::string out = s.primary() ? path(*s.primary()) : "-";
    out += " |";
    for (const NodePath& p : s.others()) out += " " + path(p);
    out += " | ";
    out += s.anchor() ? path(*s.anchor()) : "-";
    return out;
}

// Six visible rows: [0] [1] [1,0] [1,1] [2] [3]
struct Row {
    NodePath path;
    bool open = true;
};
// The order of this list decides what lies between two rows: a range from [1] to [2] takes in
// [1,0] and [1,1].
const std::vector<Row> rows{{{0}}, {{1}}, {{1, 0}}, {{1, 1}}, {{2}}, {{3}}};

TEST(ArboletSelection, StartsEmpty) {
    Selection s;
    EXPECT_EQ(describe(s), "- | | -");
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(s.reveal || s.activated || s.clicked || s.changed);
    EXPECT_TRUE(s.selected_paths().empty());
    EXPECT_FALSE(s.is_selected(A));
    EXPECT_FALSE(s.is_selected({}));
}

TEST(ArboletSelection, ToggleABCAndBack) {
    Selection s;
    s.click_toggle(A);
    s.click_toggle(B);
    s.click_toggle(C);
    EXPECT_EQ(describe(s), "[2] | [0] [1] | [2]");
    EXPECT_EQ(s.selected_paths(), (std::vector<NodePath>{C, A, B}));

    s.click_toggle(C); // the primary goes; the last of the others takes over
    // B moves up from the end of the others, leaving A. The anchor stays on the toggled C although
    // C is no longer selected, and a range may still start from there.
    EXPECT_EQ(describe(s), "[1] | [0] | [2]");
    EXPECT_FALSE(s.is_selected(C));
    EXPECT_TRUE(s.is_selected(A) && s.is_selected(B));

    s.click_toggle(D);
    s.click_toggle(A); // an other goes; the rest keep their order
    EXPECT_EQ(describe(s), "[3] | [1] | [0]");

    s.click_toggle(B);
    s.click_toggle(D);
    EXPECT_EQ(describe(s), "- | | [3]");
    EXPECT_FALSE(s.is_selected(D));
}

TEST(ArboletSelection, ToggleAlwaysReportsAChange) {
    Selection s;
    s.click_toggle(A);
    EXPECT_TRUE(s.changed);
    s.changed = false;
    s.click_toggle(A);
    EXPECT_TRUE(s.changed);
    EXPECT_FALSE(s.reveal);
}

TEST(ArboletSelection, ClicksReportChangesOnlyWhenSomethingDiffered) {
    const struct {
        const char* name;
        void (*before)(Selection&);
        void (*action)(Selection&);
        bool changed;
        const char* after;
    } cases[] = {
        {"click on the sole primary", [](Selection& s) { s.click_select(A); },
         [](Selection& s) { s.click_select(A); }, false, "[0] | | [0]"},
        {"click on the primary with others", [](Selection& s) { s.click_range(A, {B}); },
         [](Selection& s) { s.click_select(A); }, true, "[0] | | [0]"},
        {"click elsewhere", [](Selection& s) { s.click_select(A); },
         [](Selection& s) { s.click_select(B); }, true, "[1] | | [1]"},
        {"click moves the anchor even when unchanged",
         [](Selection& s) { s.click_toggle(B), s.click_toggle(B), s.click_toggle(A); },
         [](Selection& s) { s.click_select(A); }, false, "[0] | | [0]"},
        {"same range", [](Selection& s) { s.click_range(A, {B, C}); },
         [](Selection& s) { s.click_range(A, {B, C}); }, false, "[0] | [1] [2] | -"},
        {"range in another order", [](Selection& s) { s.click_range(A, {B, C}); },
         [](Selection& s) { s.click_range(A, {C, B}); }, true, "[0] | [2] [1] | -"},
        {"range drops the primary and repeats from the others", [](Selection&) {},
         [](Selection& s) { s.click_range(B, {A, B, C, A}); }, true, "[1] | [0] [2] | -"},
        {"clear with nothing selected", [](Selection&) {}, [](Selection& s) { s.clear(); }, false,
         "- | | -"},
        {"clear after deselecting", [](Selection& s) { s.click_toggle(A), s.click_toggle(A); },
         [](Selection& s) { s.clear(); }, false, "- | | -"},
        {"clear", [](Selection& s) { s.click_range(A, {B}); },
         [](Selection& s) { s.clear(); }, true, "- | | -"},
        {"select all again", [](Selection& s) { s.select_all({A, B}); },
         [](Selection& s) { s.select_all({A, B}); }, false, "[0] | [1] | [0]"},
        {"select all of nothing", [](Selection&) {}, [](Selection& s) { s.select_all({}); }, false,
         "- | | -"},
        {"select all of nothing drops the selection",
         [](Selection& s) { s.click_select(C); }, [](Selection& s) { s.select_all({}); }, true,
         "- | | -"},
    };
    for (const auto& c : cases) {
        Selection s;
        c.before(s);
        // The setup can raise the flag as well, so it is cleared before the action; what remains
        // is the action's own verdict. Order counts as a difference: others [1] [2] replaced by
        // [2] [1] is reported, while the same list again is not.
        s.changed = false;
        c.action(s);
        EXPECT_EQ(s.changed, c.changed) << c.name;
        EXPECT_EQ(describe(s), c.after) << c.name;
    }
}

TEST(ArboletSelection, RevealIsSetBySelectAndSelectAllAndClearedByClear) {
    Selection s;
    s.click_select(A);
    EXPECT_FALSE(s.reveal);
    s.select(B);
    EXPECT_TRUE(s.reveal);
    EXPECT_EQ(describe(s), "[1] | | [1]");
    s.clear();
    EXPECT_FALSE(s.reveal);
    EXPECT_EQ(describe(s), "- | | -");

    // An empty list selects nothing yet still sets reveal. The flag is then lowered by hand so the
    // next select_all has to raise it itself; the first path given becomes primary and anchor.
    s.select_all({});
    EXPECT_TRUE(s.reveal);
    EXPECT_EQ(describe(s), "- | | -");
    s.reveal = false;
    s.select_all({C, A, D});
    EXPECT_TRUE(s.reveal);
    EXPECT_EQ(describe(s), "[2] | [0] [3] | [2]");
    EXPECT_TRUE(s.is_selected(D));
    EXPECT_FALSE(s.is_selected(B));
}

TEST(ArboletSelection, ClicksNeverClearTheOwnersFlags) {
    Selection s;
    // The operations may raise flags but must not lower these three; that is left to the owner.
    // The second click_select(A) changes nothing, and there a plain assignment of the outcome
    // would wipe the changed flag.
    s.clicked = s.activated = s.changed = true;
    s.click_select(A);
    s.click_select(A);
    s.clear();
    EXPECT_TRUE(s.clicked && s.activated && s.changed);
}

// The target becomes the primary and the others follow in row order whichever way the range runs:
// from [2] up to [1,0] gives others [1,1] [2]. With no anchor, or with anchor or target missing
// from the rows, the target alone is selected and becomes the new anchor.
TEST(ArboletSelectRange, FromAnchorOverVisibleRows) {
    const struct {
        const char* name;
        void (*before)(Selection&);
        NodePath target;
        const char* after;
    } cases[] = {
        {"downwards from the anchor", [](Selection& s) { s.click_select({1}); }, {2},
         "[2] | [1] [1,0] [1,1] | [1]"},
        {"upwards from the anchor", [](Selection& s) { s.click_select({2}); }, {1, 0},
         "[1,0] | [1,1] [2] | [2]"},
        {"onto the anchor itself", [](Selection& s) { s.click_select({2}); }, {2}, "[2] | | [2]"},
        {"anchor left by a toggle that deselected it",
         [](Selection& s) { s.click_toggle({1}), s.click_toggle({1}); }, {3},
         "[3] | [1] [1,0] [1,1] [2] | [1]"},
        {"anchor from select_all",
         [](Selection& s) { s.select_all({{1, 1}}), s.click_range({1, 1}, {}); }, {0},
         "[0] | [1] [1,0] [1,1] | [1,1]"},
        {"nothing to start from", [](Selection&) {}, {2}, "[2] | | [2]"},
        {"anchor hidden in a closed node", [](Selection& s) { s.click_select({1, 1, 4}); }, {3},
         "[3] | | [3]"},
        {"target not drawn", [](Selection& s) { s.click_select({0}); }, {9}, "[9] | | [9]"},
    };
    for (const auto& c : cases) {
        Selection s;
        c.before(s);
        arbolet::select_range(s, rows, c.target);
        EXPECT_EQ(describe(s), c.after) << c.name;
    }
}

TEST(ArboletSelectRange, AnchorStaysForFurtherShiftClicks) {
    Selection s;
    s.click_select({1, 0});
    arbolet::select_range(s, rows, {3});
    // The second range starts from [1,0] again and not from [3], so it covers [0], [1] and [1,0];
    // the rows below, taken by the first range, are dropped.
    arbolet::select_range(s, rows, {0});
    EXPECT_EQ(describe(s), "[0] | [1] [1,0] | [1,0]");
    EXPECT_TRUE(s.changed);

    s.changed = false;
    arbolet::select_range(s, rows, {0});
    EXPECT_FALSE(s.changed);
}

TEST(ArboletSelectRange, AcceptsPlainPathLists) {
    const std::vector<NodePath> paths{A, B, C, D};
    Selection s;
    // Toggling twice leaves nothing selected but the anchor on [3], from which the range to [1]
    // then runs.
    s.click_toggle(D);
    s.click_toggle(D);
    arbolet::select_range(s, paths, B);
    EXPECT_EQ(describe(s), "[1] | [2] [3] | [3]");
}

TEST(ArboletSelectRange, ManyRowsAllSelected) {
    std::vector<NodePath> paths;
    // Gives 200 groups of 100, from [0,0] to [199,99], which is why [200,0] lies outside.
    for (std::size_t i = 0; i < 20000; ++i) paths.push_back({i / 100, i % 100});
    Selection s;
    s.click_select(paths.front());
    arbolet::select_range(s, paths, paths.back());
    EXPECT_EQ(s.others().size(), paths.size() - 1);
    // Asks 20000 times about a selection of 20000 paths: a lookup scanning the others one by one
    // would need about 200 million comparisons. ASSERT stops at the first miss instead of printing
    // one failure per row.
    for (const NodePath& p : paths) ASSERT_TRUE(s.is_selected(p));
    EXPECT_FALSE(s.is_selected({200, 0}));
    // Index 5000 is [50,0], one of the others, so toggling it takes away one entry and leaves the
    // primary: 19999 others become 19998.
    s.click_toggle(paths[5000]);
    EXPECT_FALSE(s.is_selected(paths[5000]));
    EXPECT_EQ(s.others().size(), paths.size() - 2);
}

} // namespace
