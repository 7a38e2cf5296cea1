#include "tree_fixture.hpp"

#include "arbolet/detail/row.hpp"
#include "arbolet/rename.hpp"

#include "toolkit/color.hpp"
#include "toolkit/cursor.hpp"

#include <gtest/gtest.h>

namespace arbolet_test {
namespace {

using arbolet::Editing;

std::vector<Change> one(Change c) {
    return {std::move(c)};
}

TEST(ArboletGaps, EmptyRootListHasOneGapThatInsertsAtZero) {
    TreeFixture t({});
    t.harness.frame();
    t.harness.click(t.gap({}, 0).center());
    EXPECT_EQ(t.take(), one(change::Insert{{}, 0}));
}

TEST(ArboletGaps, ClickingGapsInsertsAtTheirPosition) {
    TreeFixture t(three_roots());
    t.settings.always_collapsible = false;
    t.harness.frames(2);
    struct Case {
        ImVec2 at;
        Change expected;
    };
    const std::vector<Case> cases{
        {t.gap_before({0}), change::Insert{{}, 0}},
        {t.gap_before({2}), change::Insert{{}, 2}},
        {t.gap_before({2, 0}), change::Insert{{2}, 0}},
        {t.gap_before({2, 1}), change::Insert{{2}, 1}},
        {t.gap_after({2, 1}), change::Insert{{2}, 2}},
    };
    for (const Case& c : cases) {
        t.harness.click(c.at);
        EXPECT_EQ(t.take(), one(c.expected)) << "at y " << c.at.y;
        t.harness.move_to({c.at.x, c.at.y});
        EXPECT_EQ(t.harness.cursor(), toolkit::Cursor::Hand);
    }
    // Clicks on rows insert nothing.
    t.harness.click(t.blank({1}));
    EXPECT_TRUE(t.take().empty());
}

// Between two rows the insert target is at least half a row tall: it takes
// the blank lower part of the row above, and nothing of the row's own parts.
// The name, the toggle and the × answer over their whole height, the upper
// blank part selects, and the row below keeps its height.
TEST(ArboletGaps, TheInsertTargetIsHalfARowTallAndLeavesTheRowsTheirParts) {
    TreeFixture t(three_roots());
    t.settings.always_collapsible = false;
    t.lend_selection = true;
    t.harness.frames(2);
    const toolkit::Rect alpha = t.row({0});
    const float blank_x = t.blank({0}).x;

    float inserting = 0.0f;
    for (float y = alpha.center().y; y <= t.row({1}).center().y; y += 1.0f) {
        t.harness.move_to({blank_x, y});
        if (t.harness.cursor() == toolkit::Cursor::Hand) inserting += 1.0f;
    }
    EXPECT_GE(inserting, alpha.height() * 0.5f);

    struct Case {
        const char* what;
        ImVec2 at;
        std::vector<Change> changes;
        std::optional<NodePath> selected;
    };
    const float low = alpha.max.y - 2.0f;
    const std::vector<Case> cases{
        {"the blank lower part", {blank_x, low}, one(change::Insert{{}, 1}), NodePath{1}},
        {"the blank upper part", {blank_x, alpha.min.y + 3.0f}, {}, NodePath{0}},
        {"the name's lower part", {t.name({0}).x, low}, {}, NodePath{0}},
        {"the row below", {blank_x, t.row({1}).min.y + 1.0f}, {}, NodePath{1}},
        {"below an open node's row", {blank_x, t.row({2}).max.y - 2.0f}, one(change::Insert{{2}, 0}), NodePath{2, 0}},
    };
    for (const Case& c : cases) {
        t.selection.clear();
        t.harness.advance(1.0);
        t.harness.click(c.at);
        EXPECT_EQ(t.take(), c.changes) << c.what;
        EXPECT_EQ(t.selection.primary(), c.selected) << c.what;
    }
    // The × answers down to its lower edge; the toggle folds on its own.
    t.harness.advance(1.0);
    t.harness.move_to(t.blank({0}));
    const toolkit::Rect remove = t.part("hierarchy.remove", {0}, t.tree());
    t.harness.click({remove.center().x, remove.max.y - 1.0f});
    t.harness.click({remove.center().x, remove.max.y - 1.0f});
    EXPECT_EQ(t.take(), one(change::Remove{{0}}));
    t.harness.advance(1.0);
    t.harness.click({t.toggle({2}).x, t.row({2}).max.y - 2.0f});
    EXPECT_TRUE(t.take().empty());
    EXPECT_EQ(arbolet::open_states(t.harness.context()).GetInt(arbolet::node_id(t.tree(), NodePath{2}), 1), 0);
}

// Below an open leaf come two gaps, its own empty list's and the next
// sibling's: the space between the two rows inserts a sibling, and the thin
// gap of the leaf's own list keeps its place.
TEST(ArboletGaps, BetweenAnOpenLeafAndTheNextRowASiblingIsInserted) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    const toolkit::Rect alpha = t.row({0});
    const float blank_x = t.blank({0}).x;
    float inserting = 0.0f;
    for (float y = alpha.center().y; y <= t.row({1}).center().y; y += 1.0f) {
        t.harness.move_to({blank_x, y});
        if (t.harness.cursor() == toolkit::Cursor::Hand) inserting += 1.0f;
    }
    EXPECT_GE(inserting, alpha.height() * 0.5f + t.gap({0}, 0).height());

    t.harness.click({blank_x, alpha.max.y - 2.0f});
    EXPECT_EQ(t.take(), one(change::Insert{{}, 1}));
    t.harness.advance(1.0);
    t.harness.click(t.gap({0}, 0).center());
    EXPECT_EQ(t.take(), one(change::Insert{{0}, 0}));
}

TEST(ArboletGaps, AnOpenLeafOffersAGapForItsFirstChild) {
    TreeFixture t(three_roots()); // every node collapsible
    t.harness.frames(2);
    // Right after the open leaf's row: the gap of its own (empty) child list.
    const ImVec2 after_row = t.gap({1}, 0).center();
    EXPECT_LT(after_row.y, t.gap({}, 2).min.y);
    t.harness.click(after_row);
    EXPECT_EQ(t.take(), one(change::Insert{{1}, 0}));
    t.harness.click(t.toggle({1}));
    t.harness.frame();
    EXPECT_TRUE(t.gap({}, 2).contains(after_row)) << "closed: the next gap is the root list's";
    t.harness.click(after_row);
    EXPECT_EQ(t.take(), one(change::Insert{{}, 2}));
}

TEST(ArboletGaps, InsertGapsOffMeansNoInsertion) {
    TreeFixture t(three_roots());
    t.settings.insert_gaps = false;
    t.harness.frames(2);
    t.harness.click(t.gap_before({1}));
    EXPECT_TRUE(t.take().empty());
}

TEST(ArboletGaps, ReadOnlyHasNoGapsAndNoRemoveButtons) {
    TreeFixture editable(three_roots());
    editable.settings.always_collapsible = false;
    editable.harness.frames(2);
    TreeFixture read_only(three_roots());
    read_only.settings.always_collapsible = false;
    read_only.settings.editing = Editing::ReadOnly;
    read_only.harness.frames(2);

    // Rows follow each other without the 2.0 strips (and their spacing).
    const float gap_step = 2.0f + 4.0f;
    EXPECT_FLOAT_EQ(editable.row({1}).min.y - editable.row({0}).min.y,
                    read_only.row({1}).min.y - read_only.row({0}).min.y + gap_step);

    // None is drawn, and nothing happens where they would be: between the
    // rows, and where the editable tree has its remove button.
    for (std::size_t i = 0; i <= 3; ++i)
        EXPECT_FALSE(read_only.harness.has_mark("hierarchy.gap" + std::to_string(arbolet::gap_id(read_only.tree(), {}, i))));
    EXPECT_FALSE(read_only.harness.has_mark("hierarchy.remove" + std::to_string(arbolet::node_id(read_only.tree(), NodePath{1}))));
    const ImVec2 between_rows(read_only.row({1}).center().x, (read_only.row({0}).max.y + read_only.row({1}).min.y) / 2);
    const ImVec2 button(editable.remove_button({1}).x, read_only.row({1}).center().y);
    read_only.harness.click(between_rows);
    read_only.harness.click(button);
    read_only.harness.click(button);
    read_only.drag(read_only.name({0}), read_only.lower_edge({2}));
    EXPECT_TRUE(read_only.take().empty());
}

TEST(ArboletRows, ToggleHidesBodyAndChildren) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    ASSERT_TRUE(t.drawn({2, 1}));
    t.body_calls.clear();
    t.harness.click(t.toggle({2}));
    t.body_calls.clear();
    t.harness.frame();
    EXPECT_EQ(t.calls({2}), 0);
    EXPECT_EQ(t.calls({2, 0}), 0);
    EXPECT_EQ(t.calls({1}), 1);
    // A leaf has a toggle too, and closing it hides its body.
    t.harness.click(t.toggle({1}));
    t.body_calls.clear();
    t.harness.frame();
    EXPECT_EQ(t.calls({1}), 0);

    t.harness.click(t.toggle({2}));
    t.body_calls.clear();
    t.harness.frame();
    EXPECT_EQ(t.calls({2, 1}), 1);
}

TEST(ArboletRows, DefaultClosedShowsOnlyRoots) {
    TreeFixture t(three_roots());
    t.settings.default_open = false;
    t.harness.frames(2);
    EXPECT_TRUE(t.body_calls.empty());
    EXPECT_FALSE(t.drawn({2, 0}));
    arbolet::set_open(t.harness.context(), t.tree(), NodePath{2}, true);
    t.harness.frame();
    EXPECT_EQ(t.calls({2}), 1);
    EXPECT_TRUE(t.drawn({2, 0}));
}

TEST(ArboletRows, EmptyNameShowsUnnamed) {
    TreeFixture t({leaf(""), leaf("unnamed")});
    t.harness.frames(2);
    // The label takes the width of "unnamed" even though the name is empty.
    const toolkit::Rect label = t.part("hierarchy.name", {0}, t.tree());
    EXPECT_FLOAT_EQ(label.width(), t.part("hierarchy.name", {1}, t.tree()).width());
    t.harness.double_click({label.max.x - 2.0f, label.center().y});
    t.harness.frame();
    EXPECT_TRUE(arbolet::renaming(t.tree(), NodePath{0}));
}

TEST(ArboletColors, DepthColorsCycleAndDefaultToTheThemesText) {
    using tintkit::PremultipliedColor;
    arbolet::Hierarchy settings;
    std::vector<PremultipliedColor> seen;
    toolkit::Harness h([&] {
        seen = {arbolet::detail::depth_color(settings, 0), arbolet::detail::depth_color(settings, 3),
                toolkit::premultiplied_from_imgui(ImGui::GetStyleColorVec4(ImGuiCol_Text))};
    });
    h.frame();
    EXPECT_TRUE(seen[0] == seen[2] && seen[1] == seen[2]) << "no list: the theme's text colour";
    settings.depth_colors = {{1, 1, 1}, {2, 2, 2}};
    h.frame();
    EXPECT_TRUE(seen[0] == (PremultipliedColor{1, 1, 1, 255}));
    EXPECT_TRUE(seen[1] == (PremultipliedColor{2, 2, 2, 255}));
}

// --- drag and drop --------------------------------------------------------

TEST(ArboletDragAndDrop, OntoLowerEdgeMovesIntoUpperPartSwaps) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.drag(t.name({0}), t.lower_edge({2}));
    EXPECT_EQ(t.take(), one(change::Move{{0}, {2}, 2}));

    t.drag(t.name({0}), t.upper_part({2}));
    EXPECT_EQ(t.take(), one(change::Swap{{0}, {2}}));

    // From the blank part of the row as well.
    t.drag(t.blank({1}), t.upper_part({0}));
    EXPECT_EQ(t.take(), one(change::Swap{{1}, {0}}));
    t.harness.frame();
    EXPECT_EQ(t.harness.cursor(), toolkit::Cursor::Arrow);
}

// The lower 6 points of a row mean "into" whatever the row spacing: at the
// editor's spacing of 1 (and at none) the gap after a row sits within reach
// of that zone and must give way. Collapsed, open with children, and a leaf.
TEST(ArboletDragAndDrop, LowerEdgeMeansIntoAtEverySpacing) {
    for (const float spacing : {4.0f, 1.0f, 0.0f}) {
        for (const float above_bottom : {0.5f, 2.0f, 5.5f}) {
            TreeFixture t({leaf("a"), node("b", {leaf("b0"), leaf("b1")}), node("c", {leaf("c0")}), leaf("d")});
            t.settings.row_spacing = spacing;
            arbolet::set_open(t.harness.context(), t.tree(), NodePath{2}, false);
            t.harness.frames(2);
            const auto edge = [&](const NodePath& path) {
                const toolkit::Rect r = t.row(path);
                return ImVec2(r.center().x, r.max.y - above_bottom);
            };
            struct Case {
                NodePath onto;
                std::size_t children;
            };
            for (const Case c : {Case{{1}, 2}, Case{{2}, 1}, Case{{3}, 0}}) {
                t.drag(t.name({0}), edge(c.onto));
                EXPECT_EQ(t.take(), one(change::Move{{0}, c.onto, c.children}))
                    << "spacing " << spacing << ", " << above_bottom << " above the bottom of row "
                    << c.onto[0];
            }
            // Just below the collapsed row, the gap takes the drop.
            t.drag(t.name({0}), ImVec2(t.row({2}).center().x, t.row({2}).max.y + 1.0f + spacing));
            EXPECT_EQ(t.take(), one(change::Move{{0}, {}, 3})) << "spacing " << spacing;
        }
    }
}

TEST(ArboletDragAndDrop, NoSwapMakesUpperPartNoTarget) {
    TreeFixture t(three_roots());
    t.settings.editing = Editing::NoSwap;
    t.harness.frames(2);
    t.drag(t.name({0}), t.upper_part({2}));
    EXPECT_TRUE(t.take().empty());
    t.drag(t.name({0}), t.lower_edge({2}));
    EXPECT_EQ(t.take(), one(change::Move{{0}, {2}, 2}));
}

TEST(ArboletDragAndDrop, OntoGapMovesThere) {
    TreeFixture t({leaf("a"), node("b", {leaf("b0"), leaf("b1"), leaf("b2")}), leaf("c")});
    t.settings.always_collapsible = false;
    t.harness.frames(2);
    t.drag(t.name({1, 0}), t.gap_after({1, 2}));
    EXPECT_EQ(t.take(), one(change::Move{{1, 0}, {1}, 3}));

    t.drag(t.name({1, 2}), t.gap_before({0}));
    EXPECT_EQ(t.take(), one(change::Move{{1, 2}, {}, 0}));
}

TEST(ArboletDragAndDrop, NodeCannotGoIntoItsOwnSubtree) {
    TreeFixture t({node("a", {node("a0", {leaf("a00")}), leaf("a1")}), leaf("b")});
    t.harness.frames(2);
    struct Case {
        const char* what;
        ImVec2 at;
    };
    const std::vector<Case> cases{
        {"into a child", t.lower_edge({0, 0})},
        {"swap with a child", t.upper_part({0, 1})},
        {"a gap among its children", t.gap_before({0, 1})},
        {"a grandchild", t.lower_edge({0, 0, 0})},
    };
    for (const Case& c : cases) {
        t.harness.advance(1.0);
        t.harness.move_to(t.name({0}));
        t.harness.press();
        for (int i = 1; i <= 4; ++i) {
            const ImVec2 from = t.name({0});
            t.harness.move_to({from.x + (c.at.x - from.x) * i / 4.0f, from.y + (c.at.y - from.y) * i / 4.0f});
        }
        t.harness.frame();
        EXPECT_EQ(t.harness.cursor(), toolkit::Cursor::NotAllowed) << c.what;
        t.harness.release();
        EXPECT_TRUE(t.take().empty()) << c.what;
    }
    // Its own row is no target at all.
    t.drag(t.name({0}), t.lower_edge({0}));
    EXPECT_TRUE(t.take().empty());
    // A child can still move out into its parent's list.
    t.drag(t.name({0, 0}), t.lower_edge({1}));
    EXPECT_EQ(t.take(), one(change::Move{{0, 0}, {1}, 0}));
}

TEST(ArboletDragAndDrop, GrabbingWhileDraggingAndDropOutsideDoesNothing) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.move_to(t.name({1}));
    t.harness.press();
    t.harness.move_to({t.name({1}).x + 40.0f, t.name({1}).y + 1.0f});
    t.harness.move_to({t.name({1}).x + 50.0f, t.name({1}).y + 2.0f});
    EXPECT_EQ(t.harness.cursor(), toolkit::Cursor::Grabbing);
    t.harness.move_to({400.0f, 590.0f});
    t.harness.release();
    EXPECT_TRUE(t.take().empty());
}

// The dragged node alone is selected, where it lands, so that the keys act
// on it next; the same for a node inserted through a gap.
TEST(ArboletDragAndDrop, TheSelectionFollowsWhatWasMoved) {
    TreeFixture t(three_roots());
    t.lend_selection = true;
    t.settings.multi_select = true;
    t.harness.frames(2);
    struct Case {
        const char* what;
        NodePath dragged;
        std::function<ImVec2()> onto;
        NodePath selected;
    };
    const std::vector<Case> cases{
        {"into a later row", {0}, [&] { return t.lower_edge({2}); }, {1, 2}},
        {"swap", {2, 1}, [&] { return t.upper_part({0}); }, {0}},
        {"a gap further down its own list", {0}, [&] { return t.gap_after({1}); }, {1}},
        {"a gap of another list", {2, 0}, [&] { return t.gap_before({1}); }, {1}},
    };
    for (const Case& c : cases) {
        t.selection.select_all({{1}, {2}});
        t.selection.clicked = false;
        t.drag(t.name(c.dragged), c.onto());
        ASSERT_EQ(t.take().size(), 1u) << c.what;
        EXPECT_EQ(t.selection.primary(), c.selected) << c.what;
        EXPECT_TRUE(t.selection.others().empty()) << c.what;
        EXPECT_FALSE(t.selection.clicked) << c.what << ": a drag is no click";
    }
    t.harness.click(t.gap_before({2, 1}));
    EXPECT_EQ(t.take(), one(change::Insert{{2}, 1}));
    EXPECT_EQ(t.selection.primary(), (NodePath{2, 1}));
}

// A node carried to an edge of a scrolling view: held there, the view
// scrolls, slowly where the band begins, faster on the edge and beyond it; it
// stands still away from the edges and once the drag ends, and the node lands
// where it is let go.
TEST(ArboletDragAndDrop, HeldNearAnEdgeTheViewScrollsToCarryItFar) {
    std::vector<Item> many;
    for (int i = 0; i < 80; ++i) many.push_back(leaf("n" + std::to_string(i)));
    TreeFixture t(std::move(many), {.region_height = 240.0f});
    toolkit::Harness& h = t.harness;
    h.frames(2);
    const toolkit::Rect view = t.clip;
    const float x = t.name({1}).x;
    const auto scrolled_at = [&](float y, double seconds = 0.5) {
        h.move_to({x, y});
        const float before = t.scroll_y;
        h.rest(seconds);
        return t.scroll_y - before;
    };

    h.advance(1.0);
    h.move_to(t.name({1}));
    h.press();
    h.rest(0.3);
    EXPECT_EQ(scrolled_at(view.center().y), 0.0f);
    const float inside = scrolled_at(view.max.y - 14.0f);
    const float on_edge = scrolled_at(view.max.y - 1.0f);
    const float beyond = scrolled_at(view.max.y + 30.0f);
    EXPECT_GT(inside, 0.0f);
    EXPECT_GT(on_edge, inside);
    EXPECT_GT(beyond, on_edge);
    EXPECT_EQ(scrolled_at(view.center().y), 0.0f) << "the band was left";
    EXPECT_LT(scrolled_at(view.min.y + 2.0f), 0.0f) << "the top edge scrolls up";

    // Held on the bottom edge as long as it takes, the view reaches the end.
    scrolled_at(view.max.y - 1.0f, 8.0);
    ASSERT_GT(t.scroll_max_y, 0.0f);
    EXPECT_EQ(t.scroll_y, t.scroll_max_y);
    // Let go on the upper part of a row near the middle of the view.
    std::size_t onto = 79;
    while (onto > 0 && t.row({onto}).center().y > view.center().y) --onto;
    ASSERT_GT(onto, 60u);
    h.move_to(t.upper_part({onto}));
    h.rest(0.15);
    h.release();
    EXPECT_EQ(t.take(), one(change::Swap{{1}, {onto}}));

    // Near an edge with nothing dragged, nothing scrolls.
    EXPECT_EQ(scrolled_at(view.min.y + 2.0f), 0.0f);
}

TEST(ArboletDragAndDrop, DropsFromAnotherTreeAreIgnored) {
    TreeFixture t(three_roots());
    std::vector<Change> other_changes;
    std::vector<Item> other_roots{leaf("x"), leaf("y")};
    t.after = [&] {
        arbolet::Hierarchy other;
        other.id = toolkit::make_id("other tree");
        auto c = other.show(other_roots, [](const Item&, const NodePath&) {});
        other_changes.insert(other_changes.end(), c.begin(), c.end());
    };
    t.harness.frames(2);
    t.drag(t.name({0}, toolkit::make_id("other tree")), t.lower_edge({2}));
    EXPECT_TRUE(t.take().empty());
    EXPECT_TRUE(other_changes.empty());
}

} // namespace
} // namespace arbolet_test
