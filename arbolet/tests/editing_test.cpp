// The remove button and renaming in place.

#include "tree_fixture.hpp"

#include "arbolet/ids.hpp"
#include "arbolet/rename.hpp"

#include "toolkit/text_edit.hpp"

#include <gtest/gtest.h>

namespace arbolet_test {
namespace {

using toolkit::Key;
using toolkit::Modifiers;

// Wraps one change in a vector so that comparing it with take() proves two things at once: this
// change was reported, and nothing else was since the last take().
std::vector<Change> one(Change c) {
    return {std::move(c)};
}

// Looks up the one Armed record kept in the context's memory and compares its id with the id
// derived from the node's id and "remove". Since there is a single record under a single key,
// arming one button replaces whichever was armed before; no record counts as not armed.
bool armed(TreeFixture& t, const NodePath& path) {
    const auto* record = t.harness.context().memory().get<arbolet::Armed>(arbolet::armed_key());
    return record && record->id == toolkit::derive_id(arbolet::node_id(t.tree(), path), "remove");
}

// --- the remove button -------------------------------------------------------

TEST(ArboletRemoveButton, SecondClickWithinTimeoutRemoves) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.click(t.remove_button({1}));
    EXPECT_TRUE(t.take().empty()) << "the first click only arms";
    EXPECT_TRUE(armed(t, {1}));
    // One second is still inside the time a button stays armed; SlowClicksOnlyArmAgain waits 1.6
    // to fall outside it.
    t.harness.advance(1.0);
    t.harness.click(t.remove_button({1}));
    EXPECT_EQ(t.take(), one(change::Remove{{1}}));
    EXPECT_FALSE(armed(t, {1}));
}

// A name wider than the row is cut short before the row's ×, which stays in
// the row and takes its clicks, at every depth.
TEST(ArboletRemoveButton, LongNamesLeaveRoomForIt) {
    const std::string long_name(300, 'w');
    TreeFixture t({node(long_name, {leaf(long_name)}), leaf("short")});
    t.harness.frames(2);
    // The whole name shows under the pointer.
    t.harness.move_to(t.name({0}));
    t.harness.frame();
    // ImGui gives its first tooltip window this name and keeps the window after it is hidden, so
    // finding it is not enough: Active tells whether it is showing in this frame.
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    EXPECT_TRUE(tip && tip->Active);
    for (const NodePath& path : {NodePath{0, 0}, NodePath{0}}) {
        const toolkit::Rect remove = t.part("hierarchy.remove", path, t.tree());
        EXPECT_LE(remove.max.x, t.row(path).max.x) << ::testing::PrintToString(path);
        EXPECT_LT(t.part("hierarchy.name", path, t.tree()).max.x, remove.min.x) << ::testing::PrintToString(path);
        // Keeps the two clicks of this round apart from the clicks of the round before. The 0.3
        // between them then stays well within the armed time, so the second one confirms.
        t.harness.advance(1.0);
        t.harness.click(remove.center());
        t.harness.advance(0.3);
        t.harness.click(remove.center());
        EXPECT_EQ(t.take(), one(change::Remove{path})) << ::testing::PrintToString(path);
    }
    // A short name is drawn whole.
    EXPECT_LT(t.part("hierarchy.name", {1}, t.tree()).width(), 60.0f);
}

TEST(ArboletRemoveButton, CtrlOnTheConfirmingClickKeepsTheContents) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.click(t.remove_button({2}));
    // Ctrl is down for the confirming click alone, and that turns Remove into Dissolve. Changes
    // are reported, not carried out on the fixture's items, so {2} is still there for the second
    // half.
    t.harness.click(t.remove_button({2}), Modifiers::Ctrl());
    EXPECT_EQ(t.take(), one(change::Dissolve{{2}}));

    // Ctrl let go before the click: everything goes.
    t.harness.click(t.remove_button({2}), Modifiers::Ctrl());
    t.harness.hold(Modifiers::Ctrl());
    t.harness.let_go(Modifiers::Ctrl());
    t.harness.click(t.remove_button({2}));
    EXPECT_EQ(t.take(), one(change::Remove{{2}}));
}

TEST(ArboletRemoveButton, SlowClicksOnlyArmAgain) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.click(t.remove_button({0}));
    // While armed the tree asks for a frame when the time runs out.
    ASSERT_TRUE(t.harness.repaint_after().has_value());
    // The requested delay may not exceed the armed time, or the button would go on looking armed
    // until some other input caused a frame.
    EXPECT_LE(*t.harness.repaint_after(), 1.5);
    t.harness.advance(1.6);
    t.harness.click(t.remove_button({0}));
    EXPECT_TRUE(t.take().empty());
    EXPECT_TRUE(armed(t, {0}));
    // The click after the first wait armed the button afresh and started a new period. Another 1.6
    // outlasts that one too, so the third click again finds nothing to confirm.
    t.harness.advance(1.6);
    t.harness.click(t.remove_button({0}));
    EXPECT_TRUE(t.take().empty());
}

TEST(ArboletRemoveButton, AnyOtherClickDisarms) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    struct Case {
        const char* what;
        std::function<void()> click;
    };
    const std::vector<Case> cases{
        {"a row", [&] { t.harness.click(t.blank({1})); }},
        {"empty space", [&] { t.harness.click({400, 580}); }},
        {"a right click", [&] { t.harness.click({400, 580}, {}, toolkit::PointerButton::Secondary); }},
        {"another remove button", [&] { t.harness.click(t.remove_button({2})); }},
    };
    for (const Case& c : cases) {
        t.harness.click(t.remove_button({0}));
        ASSERT_TRUE(armed(t, {0})) << c.what;
        c.click();
        EXPECT_FALSE(armed(t, {0})) << c.what;
        // Were {0} still armed, this click would confirm and report a Remove. The empty result
        // also shows that the case's own click reported nothing.
        t.harness.click(t.remove_button({0}));
        EXPECT_TRUE(t.take().empty()) << c.what;
        // The click above armed {0} again. Without this click on empty space the next case would
        // begin by confirming the removal instead of arming.
        t.harness.click({400, 580});
    }
}

TEST(ArboletRemoveButton, ArmedButtonIsSharedByAllTrees) {
    TreeFixture t(three_roots());
    std::vector<Item> other_roots{leaf("x")};
    std::vector<Change> other_changes;
    const toolkit::Id other_id = toolkit::make_id("other tree");
    // The second tree is a new Hierarchy object in each frame, so nothing can be remembered in it;
    // its fixed id is what links it to state kept in the context. Its changes are gathered over
    // all frames for the check at the end.
    t.after = [&] {
        arbolet::Hierarchy other;
        other.id = other_id;
        auto c = other.show(other_roots, [](const Item&, const NodePath&) {});
        other_changes.insert(other_changes.end(), c.begin(), c.end());
    };
    t.harness.frames(2);
    const ImVec2 other_button = t.remove_button({0}, other_id);
    // The first click arms {0} here, the second arms the other tree's button in its place, and the
    // third is therefore a first click again. Only the fourth confirms.
    t.harness.click(t.remove_button({0}));
    t.harness.click(other_button);
    t.harness.click(t.remove_button({0}));
    EXPECT_TRUE(t.take().empty());
    t.harness.click(t.remove_button({0}));
    EXPECT_EQ(t.take(), one(change::Remove{{0}}));
    EXPECT_TRUE(other_changes.empty());
}

// --- renaming ------------------------------------------------------------------

TEST(ArboletRename, DoubleClickTypeEnter) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.double_click(t.name({2, 1}));
    t.harness.frame();
    // Stops the test here if the field has no focus, since the typing below would not reach it.
    ASSERT_TRUE(toolkit::has_keyboard_focus(arbolet::rename_id(t.tree(), NodePath{2, 1})));
    // All of the old name is selected: typing replaces it.
    t.harness.type("renamed");
    EXPECT_TRUE(t.take().empty()) << "nothing is reported while typing";
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), one(change::Rename{{2, 1}, "renamed"}));
    t.harness.frame();
    EXPECT_FALSE(arbolet::renaming(t.tree(), {2, 1}));
    EXPECT_FALSE(toolkit::wants_keyboard_input());
}

// Hosts must expect a Rename whose name equals the current one: confirming does not compare the
// two.
TEST(ArboletRename, EnterReportsTheNameEvenUnchanged) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.double_click(t.name({0}));
    t.harness.frame();
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), one(change::Rename{{0}, "alpha"}));
}

TEST(ArboletRename, EscapeKeepsTheName) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.double_click(t.name({1}));
    t.harness.frame();
    t.harness.type("other");
    t.harness.key(Key::Escape);
    t.harness.frames(2);
    EXPECT_TRUE(t.take().empty());
    EXPECT_FALSE(arbolet::renaming(t.tree(), {1}));
    // The next rename starts from the node's name again.
    t.harness.advance(1.0);
    t.harness.double_click(t.name({1}));
    t.harness.frame();
    // End drops the selection and puts the cursor after the last letter, so "!" is appended. Text
    // left over from the cancelled rename would give "other!" instead of "beta!".
    t.harness.key(Key::End);
    t.harness.type("!");
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), one(change::Rename{{1}, "beta!"}));
}

TEST(ArboletRename, ClickingElsewhereConfirms) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    t.harness.double_click(t.name({0}));
    t.harness.frame();
    t.harness.type("first");
    t.harness.click({400, 580});
    EXPECT_EQ(t.take(), one(change::Rename{{0}, "first"}));
}

TEST(ArboletRename, EmptyNameAndEmptyResult) {
    TreeFixture t({leaf("")});
    t.harness.frames(2);
    // The label shows "unnamed"; renaming starts from the empty name.
    t.harness.double_click(t.name({0}));
    t.harness.frame();
    t.harness.type("named");
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), one(change::Rename{{0}, "named"}));

    TreeFixture u({leaf("gone")});
    u.harness.frames(2);
    u.harness.double_click(u.name({0}));
    u.harness.frame();
    // The whole name is selected when the field opens, so one Delete empties it. The empty text is
    // reported as a Rename to "", not treated as a cancel.
    u.harness.key(Key::Delete);
    u.harness.key(Key::Enter);
    EXPECT_EQ(u.take(), one(change::Rename{{0}, ""}));
}

TEST(ArboletRename, NotRenamableDoubleClickActivates) {
    TreeFixture t(three_roots());
    // With renaming off, the same double click on a name falls through to activating the node,
    // which also becomes the primary selection.
    t.settings.renamable = false;
    t.lend_selection = true;
    t.harness.frames(2);
    t.harness.double_click(t.name({1}));
    t.harness.frames(2);
    EXPECT_FALSE(arbolet::renaming(t.tree(), {1}));
    EXPECT_TRUE(t.selection.activated);
    EXPECT_EQ(t.selection.primary(), NodePath{1});
}

TEST(ArboletRename, ClickOnTheOnlySelectedNameStartsRenaming) {
    TreeFixture t(three_roots());
    t.lend_selection = true;
    t.harness.frames(2);
    t.harness.click(t.name({1}));
    t.harness.frame();
    EXPECT_FALSE(arbolet::renaming(t.tree(), {1})) << "the first click only selects";
    // Without the pause the two clicks would count as a double click, which starts a rename by
    // itself and would hide whether the slow second click does.
    t.harness.advance(1.0);
    t.harness.click(t.name({1}));
    t.harness.frame();
    EXPECT_TRUE(toolkit::has_keyboard_focus(arbolet::rename_id(t.tree(), NodePath{1})));

    // Confirming with Enter does not also activate the node.
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), one(change::Rename{{1}, "beta"}));
    EXPECT_FALSE(t.selection.activated);
}

TEST(ArboletRename, HostsCanAskForIt) {
    TreeFixture t(three_roots());
    t.harness.frames(2);
    // The request is made between frames by the field's id, with no pointer involved, and takes
    // effect in the next frame. The old name is selected here too, so "x" replaces it.
    arbolet::focus_rename(arbolet::rename_id(t.tree(), NodePath{2}));
    t.harness.frame();
    EXPECT_TRUE(toolkit::has_keyboard_focus(arbolet::rename_id(t.tree(), NodePath{2})));
    t.harness.type("x");
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), one(change::Rename{{2}, "x"}));
}

// A rename field would stop at the NUL and report the name cut off.
TEST(ArboletRename, NamesWithNulsAreNeverEdited) {
    using namespace std::string_literals;
    // The s suffix keeps all three characters; a plain literal would end at the NUL and make the
    // name just "a".
    TreeFixture t({leaf("a\0b"s), leaf("c")});
    t.harness.frames(2);
    t.harness.double_click(t.name({0}));
    // Tries both ways in, the double click and the host's request, before checking that neither
    // opened a field or kept hold of the keyboard.
    arbolet::focus_rename(arbolet::rename_id(t.tree(), NodePath{0}));
    t.harness.frame();
    t.harness.type("x");
    t.harness.key(Key::Enter);
    EXPECT_TRUE(t.take().empty());
    EXPECT_FALSE(arbolet::renaming(t.tree(), {0}));
    EXPECT_FALSE(toolkit::wants_keyboard_input());
}

} // namespace
} // namespace arbolet_test
