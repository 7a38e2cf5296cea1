// Large and deep trees: rows out of view are stepped over, not drawn, and
// nothing a user sees or does changes because of it.

#include "tree_fixture.hpp"

#include "arbolet/ids.hpp"
#include "arbolet/rename.hpp"

#include "toolkit/text_edit.hpp"

#include <imgui_stdlib.h>

#include <gtest/gtest.h>

namespace arbolet_test {
namespace {

using toolkit::Key;

// Roots with children, each node with a three-line body.
class ArboletLargeTree : public ::testing::Test {
protected:
    ArboletLargeTree() : t(make(), {.region_height = 400.0f}) {
        t.lend_selection = true;
        t.body = [](const Item& item, const NodePath&) {
            for (int line = 0; line < 3; ++line) ImGui::Text("%s line %d", item.name.c_str(), line);
        };
    }
    static std::vector<Item> make() {
        std::vector<Item> roots;
        for (int i = 0; i < 30; ++i) {
            Item root = leaf("r" + std::to_string(i));
            for (int k = 0; k < 9; ++k) root.children.push_back(leaf(root.name + "." + std::to_string(k)));
            roots.push_back(std::move(root));
        }
        return roots;
    }
    bool inside_view(const NodePath& path) {
        const toolkit::Rect r = t.row(path);
        return r.min.y >= t.clip.min.y && r.max.y <= t.clip.max.y;
    }
    std::size_t bodies_drawn() {
        t.body_calls.clear();
        t.harness.frame();
        return t.body_calls.size();
    }

    TreeFixture t;
};

TEST_F(ArboletLargeTree, OnlyBodiesInViewAreDrawn) {
    EXPECT_LT(bodies_drawn(), 12u) << "even the first frame, which guesses what it has not drawn";
    const std::size_t in_view = bodies_drawn();
    EXPECT_LT(in_view, 12u);
    EXPECT_GT(in_view, 3u);
    EXPECT_TRUE(t.drawn({0, 1}));

    t.set_scroll = 5000.0f;
    t.harness.frames(2);
    EXPECT_LT(bodies_drawn(), 12u);
}

// Rows never drawn are guessed as tall as the rows drawn, bodies included,
// so the scroll range is about right from the first frame.
TEST_F(ArboletLargeTree, RowsNeverDrawnAreGuessedLikeTheRowsDrawn) {
    t.harness.frames(2);
    const float guessed = t.scroll_max_y;
    // Down a part of a screen at a time, so that every row is drawn once.
    for (float y = 0.0f; y <= t.scroll_max_y; y += 300.0f) {
        t.set_scroll = y;
        t.harness.frames(2);
    }
    const float measured = t.scroll_max_y;
    EXPECT_NEAR(guessed, measured, measured * 0.1f);
}

TEST_F(ArboletLargeTree, SteppedOverRowsKeepTheirPlaces) {
    t.harness.frames(2);
    t.set_scroll = 3000.0f;
    t.harness.frames(2);
    ASSERT_GT(bodies_drawn(), 0u);
    const float scroll = t.scroll_y;
    ASSERT_GT(scroll, 0.0f);
    // A row drawn there, fully in view.
    std::optional<NodePath> shown;
    for (std::size_t r = 0; r < 30 && !shown; ++r)
        for (std::size_t c = 0; c < 9 && !shown; ++c)
            if (t.calls({r, c}) > 0 && inside_view({r, c})) shown = NodePath{r, c};
    ASSERT_TRUE(shown.has_value());
    const float content_y = t.row(*shown).min.y + scroll;
    const float scroll_max = t.scroll_max_y;

    // Away and back: the rows stepped over (guessed or measured) keep the
    // place of every row below them, and the content its height.
    t.set_scroll = 0.0f;
    t.harness.frames(3);
    t.set_scroll = scroll;
    t.harness.frames(3);
    ASSERT_EQ(t.scroll_y, scroll);
    EXPECT_FLOAT_EQ(t.row(*shown).min.y + t.scroll_y, content_y);
    EXPECT_EQ(t.scroll_max_y, scroll_max);
    // Clicks land on the rows where they are shown.
    t.harness.click(t.blank(*shown));
    EXPECT_EQ(t.selection.primary(), *shown);
}

TEST_F(ArboletLargeTree, KeysReachRowsOutOfViewAndRevealThem) {
    t.harness.frames(2);
    t.selection.select({0});
    t.harness.frame();
    t.harness.key(Key::End);
    EXPECT_EQ(t.selection.primary(), (NodePath{29, 8}));
    t.harness.settle();
    EXPECT_TRUE(inside_view({29, 8}));
    EXPECT_GT(t.scroll_y, 0.0f);

    t.harness.key(Key::Up);
    EXPECT_EQ(t.selection.primary(), (NodePath{29, 7}));
    t.harness.key(Key::Home);
    t.harness.frames(3);
    EXPECT_EQ(t.scroll_y, 0.0f);

    // A selection made by the host is revealed as well, also when rows drawn
    // on the way turn out taller than guessed.
    t.selection.select({12, 3});
    t.harness.settle();
    EXPECT_TRUE(inside_view({12, 3}));
    EXPECT_FALSE(t.selection.reveal);
}

TEST_F(ArboletLargeTree, RenamingARowOutOfViewBringsItIntoView) {
    t.harness.frames(2);
    t.selection.select({20, 0});
    t.harness.settle();
    t.set_scroll = 0.0f;
    t.harness.frames(3);
    ASSERT_EQ(t.scroll_y, 0.0f);
    t.harness.key(Key::F2);
    t.harness.frames(3);
    EXPECT_TRUE(toolkit::has_keyboard_focus(arbolet::rename_id(t.tree(), NodePath{20, 0})));
    EXPECT_TRUE(inside_view({20, 0}));
    t.harness.type("renamed");
    t.harness.key(Key::Enter);
    EXPECT_EQ(t.take(), (std::vector<Change>{change::Rename{{20, 0}, "renamed"}}));
}

TEST_F(ArboletLargeTree, ActiveFieldInABodyScrolledAwayStaysActive) {
    std::string value = "text";
    t.body = [&](const Item&, const NodePath& path) {
        if (path == NodePath{0}) {
            ImGui::InputText("##value", &value);
            toolkit::mark("field");
        }
    };
    t.harness.frames(2);
    t.harness.click(t.harness.center("field"));
    ASSERT_TRUE(toolkit::wants_keyboard_input());
    t.set_scroll = 3000.0f;
    t.harness.frames(4);
    ASSERT_FALSE(t.clip.overlaps(t.row({0})));
    EXPECT_TRUE(toolkit::wants_keyboard_input());
    t.harness.key(Key::End);
    t.harness.type("!");
    EXPECT_EQ(value, "text!");
    EXPECT_EQ(t.calls({0}) > 0, true);

    // Once the field lets go, the body is stepped over like any other.
    t.harness.key(Key::Enter);
    t.harness.frames(2);
    t.body_calls.clear();
    t.harness.frame();
    EXPECT_EQ(t.calls({0}), 0);
}

TEST_F(ArboletLargeTree, RowsThatGrowAreMeasuredAgainWhenShown) {
    t.harness.frames(3);
    const float before = t.scroll_max_y;
    t.roots[0].children.push_back(leaf("new"));
    t.harness.frames(3);
    EXPECT_GT(t.scroll_max_y, before);
    t.selection.select({0, 9});
    t.harness.settle();
    EXPECT_TRUE(t.drawn({0, 9}));
}

TEST(ArboletDeepTree, FiveThousandLevels) {
    constexpr std::size_t depth = 5000;
    Item chain = leaf("level " + std::to_string(depth - 1));
    for (std::size_t level = depth - 1; level-- > 0;) chain = node("level " + std::to_string(level), {std::move(chain)});
    std::vector<Item> roots;
    roots.push_back(std::move(chain));
    roots.push_back(leaf("after"));

    TreeFixture t(std::move(roots), {.region_height = 500.0f});
    t.lend_selection = true;
    t.count_bodies = false;
    t.harness.frames(3);
    EXPECT_TRUE(t.drawn({0, 0, 0}));

    const NodePath deepest(depth, 0);
    t.selection.select(deepest);
    t.harness.frames(3);
    EXPECT_FALSE(t.selection.reveal) << "the deepest row was drawn";
    t.harness.key(Key::Delete);
    t.harness.key(Key::Delete);
    EXPECT_EQ(t.take(), (std::vector<Change>{change::Remove{deepest}}));
    t.harness.key(Key::Left, toolkit::Modifiers::Alt());
    NodePath grandparent(depth - 2, 0);
    EXPECT_EQ(t.take(), (std::vector<Change>{change::Move{deepest, grandparent, 1}}));

    t.harness.key(Key::Home);
    t.harness.frames(3);
    t.harness.click(t.gap_before({0}));
    EXPECT_EQ(t.take(), (std::vector<Change>{change::Insert{{}, 0}}));
    t.harness.key(Key::End);
    EXPECT_EQ(t.selection.primary(), NodePath{1});
}

} // namespace
} // namespace arbolet_test
