// Selection clicks and keys, with a selection lent to the tree.

#include "tree_fixture.hpp"

#include "arbolet/ids.hpp"
#include "arbolet/keyboard.hpp"
#include "arbolet/rename.hpp"

#include "toolkit/text_edit.hpp"

#include <imgui_stdlib.h>

#include <gtest/gtest.h>

namespace arbolet_test {
namespace {

using arbolet::Editing;
using toolkit::Key;
using toolkit::Modifiers;

std::vector<Change> one(Change c) {
    return {std::move(c)};
}

// Rows: [0] [1] [2] [2,0] [2,1], all open.
class ArboletKeys : public ::testing::Test {
protected:
    ArboletKeys() : t(three_roots()) {
        t.lend_selection = true;
        t.harness.frames(2);
    }
    // Sets the selection from code, runs a frame so the tree sees it, then throws away the
    // reported changes. A later take() in the test then holds only what its own key press caused.
    void select(const NodePath& path) {
        t.selection.select(path);
        t.harness.frame();
        t.take();
    }
    // Falls back to [99], a path none of these rows has, so a missing primary fails the comparison
    // instead of reading an empty optional.
    NodePath primary() const { return t.selection.primary().value_or(NodePath{99}); }

    TreeFixture t;
};

TEST_F(ArboletKeys, NavigateOverTheVisibleRows) {
    select({0});
    struct Case {
        Key key;
        Modifiers modifiers;
        NodePath expected;
    };
    // The cases form one walk: each key starts from the row the one before it reached, so their
    // order matters. From [2], Down enters the open node at [2,0], and from [2,1], the last row,
    // Down stays put.
    const std::vector<Case> cases{
        {Key::Up, {}, {0}},           {Key::Down, {}, {1}},         {Key::Down, {}, {2}},
        {Key::Down, {}, {2, 0}},      {Key::End, {}, {2, 1}},       {Key::Down, {}, {2, 1}},
        {Key::Home, {}, {0}},         {Key::End, Modifiers::Ctrl(), {2, 1}},
        {Key::Home, Modifiers::Ctrl(), {0}},
        // A page holds far more rows than there are.
        {Key::PageDown, {}, {2, 1}},  {Key::PageUp, {}, {0}},
    };
    for (const Case& c : cases) {
        t.harness.key(c.key, c.modifiers);
        EXPECT_EQ(primary(), c.expected) << toolkit::key_name(c.key);
    }
    EXPECT_TRUE(t.take().empty());
    EXPECT_TRUE(t.selection.others().empty());
}

TEST_F(ArboletKeys, PageStepsByTheRowsThatFitTheView) {
    std::vector<Item> many;
    for (int i = 0; i < 100; ++i) many.push_back(leaf("n" + std::to_string(i)));
    TreeFixture u(std::move(many), {.region_height = 230.0f});
    u.lend_selection = true;
    u.settings.always_collapsible = false;
    u.harness.frames(2);
    // Rows must have been drawn before one can be measured, hence the frames above. The cast drops
    // a partly visible row: with rows 24 high, 230 / 28 gives 8, and the primary would go 0, 8, 16
    // and back to 8.
    const float row_height = u.row({0}).height() + 4.0f; // the row rectangle's margins
    const auto page = static_cast<std::size_t>(230.0f / row_height);
    u.selection.select({0});
    u.harness.frame();
    u.harness.key(Key::PageDown);
    EXPECT_EQ(u.selection.primary(), NodePath{page});
    u.harness.key(Key::PageDown);
    EXPECT_EQ(u.selection.primary(), NodePath{2 * page});
    u.harness.key(Key::PageUp);
    EXPECT_EQ(u.selection.primary(), NodePath{page});
}

// With no visible primary a bound key has nothing to act on, so it merely puts the selection on
// [0]. Even End lands there and not on the last row, and Delete reports no change.
TEST_F(ArboletKeys, WithoutAPrimaryAnyBoundKeySelectsTheFirstRow) {
    for (Key key : {Key::Right, Key::Delete, Key::End}) {
        t.selection.clear();
        t.harness.frame();
        t.harness.key(key);
        EXPECT_EQ(primary(), NodePath{0}) << toolkit::key_name(key);
        EXPECT_TRUE(t.take().empty()) << "the action itself is dropped";
    }
    // A primary hidden in a closed node counts as none.
    select({2, 1});
    // Closing [2] leaves [2,1] selected but undrawn, so it has no place in the visible order from
    // which Down could step.
    arbolet::set_open(t.harness.context(), t.tree(), NodePath{2}, false);
    t.harness.frame();
    t.harness.key(Key::Down);
    EXPECT_EQ(primary(), NodePath{0});
}

TEST_F(ArboletKeys, LeftAndRightCloseOpenAndWalk) {
    select({2});
    t.harness.key(Key::Left);
    // The body runs for drawn rows, so its call count tells whether [2] is open. Clearing the
    // counts first keeps earlier frames out of the answer.
    t.body_calls.clear();
    t.harness.frame();
    EXPECT_EQ(t.calls({2, 0}), 0) << "closed";
    EXPECT_EQ(primary(), NodePath{2});

    t.harness.key(Key::Left); // closed root: nothing
    EXPECT_EQ(primary(), NodePath{2});
    t.harness.key(Key::Right);
    t.body_calls.clear();
    t.harness.frame();
    EXPECT_EQ(t.calls({2, 0}), 1) << "open again";
    t.harness.key(Key::Right);
    EXPECT_EQ(primary(), (NodePath{2, 0}));
    t.harness.key(Key::Right); // no children: nothing
    EXPECT_EQ(primary(), (NodePath{2, 0}));
    t.harness.key(Key::Left); // no children: to the parent
    EXPECT_EQ(primary(), NodePath{2});
}

// A swap stays within one list of siblings, so Up on the first child and Down on the last report
// nothing. Alt+Right moves a node to the end of its previous sibling's children, and Alt+Left puts
// it right after its parent: [2,1] goes into the roots at index 3, just behind [2].
TEST_F(ArboletKeys, AltArrowsMoveNodes) {
    struct Case {
        NodePath selected;
        Key key;
        Modifiers modifiers;
        std::vector<Change> changes;
        NodePath then_selected;
    };
    const Modifiers alt = Modifiers::Alt();
    const std::vector<Case> cases{
        {{2, 1}, Key::Up, alt, one(change::Swap{{2, 1}, {2, 0}}), {2, 0}},
        {{2, 1}, Key::Up, alt | Modifiers::Shift(), one(change::Swap{{2, 1}, {2, 0}}), {2, 0}},
        {{0}, Key::Down, alt, one(change::Swap{{0}, {1}}), {1}},
        {{2, 0}, Key::Up, alt, {}, {2, 0}},
        {{2, 1}, Key::Down, alt, {}, {2, 1}},
        {{1}, Key::Right, alt, one(change::Move{{1}, {0}, 0}), {0, 0}},
        {{2, 1}, Key::Right, alt, one(change::Move{{2, 1}, {2, 0}, 0}), {2, 0, 0}},
        {{2, 0}, Key::Right, alt, {}, {2, 0}},
        {{2, 1}, Key::Left, alt, one(change::Move{{2, 1}, {}, 3}), {3}},
        {{0}, Key::Left, alt, {}, {0}},
        // Ctrl with Shift is not a binding of Up.
        {{1}, Key::Up, Modifiers::Ctrl() | Modifiers::Shift(), {}, {1}},
    };
    // Changes are reported here without being carried out on the roots, so [2,1] can be selected
    // again after its move and each case starts from the same tree. The primary still goes to
    // where the node would land.
    for (const Case& c : cases) {
        select(c.selected);
        t.harness.key(c.key, c.modifiers);
        EXPECT_EQ(t.take(), c.changes) << ::testing::PrintToString(c.selected) << " " << toolkit::key_name(c.key);
        EXPECT_EQ(primary(), c.then_selected) << ::testing::PrintToString(c.selected);
    }
}

// Indenting appends to the previous sibling: [2] already has two children, so the new root [3]
// goes in at index 2 and the selection follows to [2,2]. Whether that sibling is open plays no
// part.
TEST_F(ArboletKeys, IndentWorksEvenIntoAClosedSiblingButNotIntoOneThatTakesNoChildren) {
    arbolet::set_open(t.harness.context(), t.tree(), NodePath{2}, false);
    select({2});
    t.roots.push_back(leaf("delta"));
    t.harness.frame();
    select({3});
    t.harness.key(Key::Right, Modifiers::Alt());
    EXPECT_EQ(t.take(), one(change::Move{{3}, {2}, 2}));
    EXPECT_EQ(primary(), (NodePath{2, 2}));

    t.roots[0].accepts = false;
    t.harness.frame();
    select({1});
    t.harness.key(Key::Right, Modifiers::Alt());
    EXPECT_TRUE(t.take().empty());
}

// NoSwap turns away the exchange with a sibling but still lets a node leave its parent, while
// ReadOnly yields no change for the three keys tried. After each new setting, select() draws a
// frame with it before the key arrives.
TEST_F(ArboletKeys, StructureKeysFollowTheEditingSetting) {
    t.settings.editing = Editing::NoSwap;
    select({2, 1});
    t.harness.key(Key::Up, Modifiers::Alt());
    EXPECT_TRUE(t.take().empty()) << "no swaps";
    t.harness.key(Key::Left, Modifiers::Alt());
    EXPECT_EQ(t.take(), one(change::Move{{2, 1}, {}, 3}));

    t.settings.editing = Editing::ReadOnly;
    for (Key key : {Key::Delete, Key::Left, Key::Right}) {
        select({2, 1});
        t.harness.key(key, key == Key::Delete ? Modifiers{} : Modifiers::Alt());
        EXPECT_TRUE(t.take().empty()) << toolkit::key_name(key);
    }
}

// Delete has the remove button's safety: the first press arms the row's ×,
// a second within the confirm time removes; a late second press arms again.
TEST_F(ArboletKeys, DeleteArmsThenRemovesAndEnterActivates) {
    select({1});
    t.harness.key(Key::Delete);
    EXPECT_TRUE(t.take().empty()) << "one press removed at once";
    // Waiting 2.0 outlasts the confirm time, so the next press only arms again. The one after a
    // wait of 0.3 falls inside it and removes, which is why three presses yield a single Remove.
    t.harness.rest(2.0);
    t.harness.key(Key::Delete);
    EXPECT_TRUE(t.take().empty()) << "a press after the confirm time removed";
    t.harness.rest(0.3);
    t.harness.key(Key::Delete);
    EXPECT_EQ(t.take(), one(change::Remove{{1}}));
    EXPECT_EQ(primary(), NodePath{1}) << "the selection stays";
    EXPECT_FALSE(t.selection.activated);
    t.harness.key(Key::Enter);
    EXPECT_TRUE(t.selection.activated);
    EXPECT_TRUE(t.take().empty());
}

TEST_F(ArboletKeys, F2RenamesAndUpDownMoveOn) {
    select({1});
    t.harness.key(Key::F2);
    t.harness.frame();
    ASSERT_TRUE(toolkit::has_keyboard_focus(arbolet::rename_id(t.tree(), NodePath{1})));
    // The typed text replaces the name instead of adding to it, as it does when a field opens with
    // its whole text selected. Down then commits the text and selects the next row in one step.
    t.harness.type("b");
    t.harness.key(Key::Down);
    EXPECT_EQ(t.take(), one(change::Rename{{1}, "b"}));
    EXPECT_EQ(primary(), NodePath{2});
    t.harness.frame();
    EXPECT_FALSE(arbolet::renaming(t.tree(), {1}));
    EXPECT_FALSE(arbolet::renaming(t.tree(), {2})) << "the next row is not put into rename mode";

    t.harness.key(Key::F2);
    t.harness.frame();
    t.harness.key(Key::Up);
    EXPECT_EQ(t.take(), one(change::Rename{{2}, "gamma"}));
    EXPECT_EQ(primary(), NodePath{1});

    // At the ends nothing happens and the field stays.
    select({2, 1});
    t.harness.key(Key::F2);
    t.harness.frame();
    t.harness.key(Key::Down);
    EXPECT_TRUE(t.take().empty());
    EXPECT_TRUE(toolkit::has_keyboard_focus(arbolet::rename_id(t.tree(), NodePath{2, 1})));
    t.harness.key(Key::Escape);
    select({0});
    t.harness.key(Key::F2);
    t.harness.frame();
    t.harness.key(Key::Up);
    EXPECT_TRUE(toolkit::has_keyboard_focus(arbolet::rename_id(t.tree(), NodePath{0})));
    // Other bound keys are eaten by the field without acting on the tree.
    t.harness.key(Key::Delete);
    // Delete has just erased the selected text, so Enter commits an empty name. One Rename and no
    // Remove shows that neither key reached the tree's own bindings.
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), one(change::Rename{{0}, ""}));
}

// The field takes the first Escape to end the edit, and only the second one reaches the tree,
// where it drops the lone primary.
TEST_F(ArboletKeys, EscapeInTheRenameFieldKeepsTheSelection) {
    select({1});
    t.harness.key(Key::F2);
    t.harness.frame();
    t.harness.key(Key::Escape);
    EXPECT_EQ(primary(), NodePath{1});
    EXPECT_TRUE(t.take().empty());
    t.harness.key(Key::Escape);
    EXPECT_FALSE(t.selection.primary());
}

TEST_F(ArboletKeys, KeysThatEndATextEditInABodyAreNotTheTrees) {
    std::string value = "v";
    t.body = [&](const Item&, const NodePath& path) {
        if (path == NodePath{1}) {
            ImGui::InputText("##value", &value);
            toolkit::mark("field");
        }
    };
    select({0});
    t.harness.frame();
    t.harness.click(t.harness.center("field"));
    // With no primary, a bound key would select [0]. Clearing the selection here makes an Enter
    // that slips through to the tree visible, and the second Enter proves that it does act once
    // the edit is over.
    t.selection.clear();
    t.harness.type("w");
    t.harness.key(Key::Enter);
    EXPECT_FALSE(toolkit::wants_keyboard_input());
    EXPECT_TRUE(t.selection.empty()) << "the Enter ended the edit and did nothing else";
    EXPECT_FALSE(t.selection.activated);
    t.harness.key(Key::Enter);
    EXPECT_EQ(primary(), NodePath{0});
}

TEST_F(ArboletKeys, EscapeClearsInTwoSteps) {
    bool escape_left = false;
    // Reads the key after the tree has run in the same frame: a press the tree consumed no longer
    // shows up here.
    t.after = [&] { escape_left = toolkit::input().key_pressed(Key::Escape); };
    t.settings.multi_select = true;
    t.harness.click(t.blank({0}));
    t.harness.click(t.blank({1}), Modifiers::Ctrl());
    t.harness.click(t.blank({2, 0}), Modifiers::Ctrl());
    ASSERT_EQ(t.selection.selected_paths().size(), 3u);
    t.harness.key(Key::Escape);
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{2, 0}}));
    t.harness.key(Key::Escape);
    EXPECT_TRUE(t.selection.empty());
    // Press and release are sent apart because each frame rewrites the flag; it has to be checked
    // while it still describes the frame of the press.
    t.harness.key_down(Key::Escape);
    EXPECT_TRUE(escape_left) << "with nothing selected Escape is left to others";
    t.harness.key_up(Key::Escape);
}

TEST_F(ArboletKeys, ExtendAndSelectAllWithMultiSelect) {
    t.settings.multi_select = true;
    select({1});
    t.harness.key(Key::Down, Modifiers::Shift());
    t.harness.key(Key::Down, Modifiers::Shift());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{2, 0}, {1}, {2}}));
    // The anchor has stayed on [1] through both Shift+Down steps, so Shift+Home builds the range
    // from [1] up to [0] and lets go of [2] and [2,0].
    t.harness.key(Key::Home, Modifiers::Shift());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{0}, {1}}));
    t.harness.key(Key::A, Modifiers::Ctrl());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{0}, {1}, {2}, {2, 0}, {2, 1}}));

    // Without multi_select Shift moves and Ctrl+A does nothing.
    t.settings.multi_select = false;
    select({1});
    t.harness.key(Key::Down, Modifiers::Shift());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{2}}));
    t.harness.key(Key::A, Modifiers::Ctrl());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{2}}));
}

TEST_F(ArboletKeys, KeysBelongToTheTreeThatTookTheLastClick) {
    std::vector<Item> other_roots{leaf("x"), leaf("y")};
    const toolkit::Id other_id = toolkit::make_id("other tree");
    bool down_left = false;
    // The flag is read between the two trees, before the other one is shown, so it tells what the
    // first tree left unconsumed.
    t.after = [&] {
        down_left = toolkit::input().key_pressed(Key::Down);
        arbolet::Hierarchy other;
        other.id = other_id;
        other.show(other_roots, [](const Item&, const NodePath&) {});
    };
    select({0});
    t.harness.frame();
    t.harness.click(t.blank({0}, other_id));
    // (That click was below this tree's rows, which cleared its selection.)
    select({0});
    t.harness.key_down(Key::Down);
    EXPECT_TRUE(down_left) << "not consumed by a tree that does not own the keyboard";
    t.harness.key_up(Key::Down);
    EXPECT_EQ(primary(), NodePath{0});

    t.harness.click(t.blank({1}));
    t.harness.key_down(Key::Down);
    EXPECT_FALSE(down_left);
    t.harness.key_up(Key::Down);
    EXPECT_EQ(primary(), NodePath{2});
}

TEST_F(ArboletKeys, NothingWithoutALentSelection) {
    bool down_left = false;
    t.after = [&] { down_left = toolkit::input().key_pressed(Key::Delete); };
    t.lend_selection = false;
    // The click gives the tree the keyboard, so an unconsumed Delete comes down to the missing
    // selection.
    t.harness.click(t.blank({1}));
    t.harness.key_down(Key::Delete);
    EXPECT_TRUE(down_left);
    t.harness.key_up(Key::Delete);
    EXPECT_TRUE(t.take().empty());
}

TEST(ArboletBindings, TableOrderDecides) {
    // Alt+Shift+Up is MoveUp (row 1 before row 3); Shift+Left is Left.
    std::optional<arbolet::Action> seen;
    toolkit::Harness h([&] {
        // Keeps the last action found, since a frame without one must not wipe it; that is why
        // each case resets the variable first.
        if (auto a = arbolet::Action::pressed()) seen = a;
    });
    h.frame();
    struct Case {
        Key key;
        Modifiers modifiers;
        std::optional<arbolet::Action> expected;
    };
    using arbolet::Action;
    using Kind = Action::Kind;
    const std::vector<Case> cases{
        {Key::Up, Modifiers::Alt() | Modifiers::Shift(), Action::of(Kind::MoveUp)},
        {Key::Left, Modifiers::Shift(), Action::of(Kind::Left)},
        {Key::Up, Modifiers::Ctrl() | Modifiers::Shift(), std::nullopt},
        {Key::End, Modifiers::Ctrl() | Modifiers::Shift(), Action::extend(arbolet::Step::Last)},
        {Key::KeypadEnter, {}, Action::of(Kind::Activate)},
        {Key::A, {}, std::nullopt},
        {Key::F2, Modifiers::Ctrl(), std::nullopt},
    };
    for (const Case& c : cases) {
        seen.reset();
        h.key(c.key, c.modifiers);
        EXPECT_EQ(seen.has_value(), c.expected.has_value()) << toolkit::key_name(c.key);
        if (seen && c.expected) {
            EXPECT_TRUE(*seen == *c.expected) << toolkit::key_name(c.key);
        }
    }
}

// --- selection clicks ---------------------------------------------------------------

TEST_F(ArboletKeys, ClicksSelectAndEmptySpaceClears) {
    t.harness.click(t.blank({1}));
    EXPECT_EQ(primary(), NodePath{1});
    EXPECT_TRUE(t.selection.clicked);
    // Clicking a gap or a toggle keeps the selection.
    t.settings.insert_gaps = false;
    t.harness.click(t.gap_before({2}));
    t.harness.click(t.toggle({0}));
    EXPECT_EQ(primary(), NodePath{1});
    // Below the last row the selection goes.
    t.harness.click({300.0f, 560.0f});
    EXPECT_TRUE(t.selection.empty());
}

TEST_F(ArboletKeys, APressInTheFrameThePointerJumpsCounts) {
    // Rests the pointer on [0] first, so that a press judged by the previous frame's hover would
    // select [0] and not [2,1]. The move is queued directly to keep a frame from running between
    // it and the press.
    t.harness.move_to(t.blank({0}));
    // The pointer lands on another row and presses in the same frame.
    t.harness.context().queue().pointer_move(t.blank({2, 1}));
    t.harness.press();
    t.harness.release();
    EXPECT_EQ(primary(), (NodePath{2, 1}));
    t.harness.context().queue().pointer_move(t.name({1}));
    t.harness.press();
    t.harness.release();
    EXPECT_EQ(primary(), NodePath{1});
}

// Ctrl+click adds [2] as primary and makes it the anchor as well. The Shift+click therefore spans
// [2] to [2,1] and drops [0], which lies outside that range.
TEST_F(ArboletKeys, CtrlAndShiftClicksWithMultiSelect) {
    t.settings.multi_select = true;
    t.harness.click(t.blank({0}));
    t.harness.click(t.blank({2}), Modifiers::Ctrl());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{2}, {0}}));
    t.harness.click(t.blank({2, 1}), Modifiers::Shift());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{2, 1}, {2}, {2, 0}}));
    // Without multi_select modifiers do not matter.
    t.settings.multi_select = false;
    t.harness.click(t.blank({1}), Modifiers::Ctrl());
    EXPECT_EQ(t.selection.selected_paths(), (std::vector<NodePath>{{1}}));
}

} // namespace
} // namespace arbolet_test
