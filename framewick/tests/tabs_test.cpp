/*
 * Checks how tab titles are shortened and how the strip of file tabs draws, scrolls and answers
 * clicks. Strip plays the host: on each frame it passes its `tabs` and `active` to file_tabs,
 * collects the returned actions and notes the child window in which the tabs scroll. Tests change
 * those two members between frames and look at the actions, the marked rectangles or the window's
 * state afterwards. The strip never edits the list itself; adding a tab is left to the host, as
 * the test of the second click shows.
 */
#include "framewick/tabs.hpp"

#include "probe.hpp"

#include <toolkit/harness.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace framewick::tabs {
namespace {

using toolkit::Harness;

void PrintTo(const TabAction& a, std::ostream* os) {
    // Indexed by the value of `kind`, so the texts must stand in the order of the enumerators, and
    // a new kind needs its text here.
    const char* kinds[] = {"Select", "Close", "New"};
    *os << kinds[static_cast<int>(a.kind)] << "(" << a.index << ")";
}

TEST(FramewickTabLabel, CutsTitlesByCharacters) {
    struct Case {
        std::string title;
        bool modified;
        std::string label;
    };
    // Up to 17 characters stay whole, or 15 when the mark follows, since the mark with its blank
    // takes two. A longer title keeps its first 17 or 15 and gains an ellipsis on top: 16
    // characters with the mark become 15, the ellipsis and the mark.
    const Case cases[] = {
        {"", false, ""},
        {"notes.txt", false, "notes.txt"},
        {"seventeen_chars17", false, "seventeen_chars17"},
        {"eighteen_chars_18x", false, "eighteen_chars_18\u2026"},
        {"fifteen_chars15", true, "fifteen_chars15 \u2022"},
        {"sixteen_chars_16", true, "sixteen_chars_1\u2026 \u2022"},
        {"", true, " \u2022"},
        // Characters, not bytes: 17 two-byte letters fit, an 18th is cut.
        {"ééééééééééééééééé", false, "ééééééééééééééééé"},
        {"éééééééééééééééééé", false, "ééééééééééééééééé\u2026"},
        {"日本語のファイル名はとても長いですね", false, "日本語のファイル名はとても長いです\u2026"},
        {"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", true, "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀\u2026 \u2022"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tab_label({c.title, c.modified, false}), c.label) << c.title;
        // Muting a tab must leave its text alone; it shows in the colour only.
        EXPECT_EQ(tab_label({c.title, c.modified, true}), c.label) << "muted " << c.title;
    }
}

// A strip over `tabs` whose answers are collected; marks where its items are.
struct Strip {
    std::vector<FileTab> tabs;
    std::size_t active = 0;
    std::vector<TabAction> actions;
    ImGuiWindow* window = nullptr; // the scrolling strip, when there are tabs
    ImVec2 origin;
    // Declared after everything its callback touches through `this`, so those members are ready
    // when it is built. For the same reason a Strip has to stay where it was made.
    Harness h;

    explicit Strip(std::vector<FileTab> list, std::size_t active_tab = 0)
        : tabs(std::move(list)), active(active_tab), h([this] {
              // Read before file_tabs moves the cursor, so this is where the strip starts.
              origin = ImGui::GetCursorScreenPos();
              if (auto a = file_tabs(tabs, active)) actions.push_back(*a);
              // ImGui refills this list on every frame with the children begun in the current
              // window. The last one is taken as the strip, and a frame without children resets
              // the pointer to null.
              const auto& children = ImGui::GetCurrentWindow()->DC.ChildWindows;
              window = children.empty() ? nullptr : children.back();
          }) {
        h.frames(3);
    }

    toolkit::Rect tab(std::size_t i) const { return h.rect("file_tabs.tab" + std::to_string(i)); }
    toolkit::Rect close(std::size_t i) const { return h.rect("file_tabs.close" + std::to_string(i)); }
    toolkit::Rect new_button() const { return h.rect("file_tabs.new"); }

    // Empties the list as it hands it over, so each check sees only the actions since the previous
    // one.
    std::vector<TabAction> take() { return std::exchange(actions, {}); }

    // Whether the strip drew anything in `slot`'s colour last frame.
    bool drew(ImGuiCol slot) const {
        if (!window) return false;
        // The colour has to match exactly, so a shape drawn in a hover shade does not count. Only
        // the strip's own draw list is searched, and every shape and letter in it carries its
        // colour in its vertices.
        const ImU32 color = ImGui::GetColorU32(slot);
        for (const ImDrawVert& v : window->DrawList->VtxBuffer)
            if (v.col == color) return true;
        return false;
    }
};

std::vector<FileTab> files(std::size_t count) {
    std::vector<FileTab> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back({"file" + std::to_string(i) + ".txt"});
    return list;
}

TEST(FramewickFileTabs, ClicksReportTheirTab) {
    Strip s(files(3));
    s.h.click(s.tab(2).center());
    s.h.click(s.tab(0).center());
    s.h.click(s.close(1).center());
    s.h.click(s.new_button().center());
    EXPECT_EQ(s.take(), (std::vector{TabAction::select(2), TabAction::select(0), TabAction::close(1),
                                     TabAction::create()}));
    // The close button's click is its own, not its tab's.
    s.h.click(ImVec2(s.close(2).min.x + 1, s.close(2).center().y));
    EXPECT_EQ(s.take(), std::vector{TabAction::close(2)});
}

TEST(FramewickFileTabs, EmptyListHasOnlyTheNewButton) {
    Strip s({});
    // With no tabs the button starts right at the origin, with no gap kept for an empty strip.
    EXPECT_EQ(s.new_button().min.x, s.origin.x);
    s.h.click(s.new_button().center());
    EXPECT_EQ(s.take(), std::vector{TabAction::create()});
    EXPECT_FALSE(s.drew(ImGuiCol_Header));
}

TEST(FramewickFileTabs, OnlyTheActiveTabIsSelected) {
    Strip s(files(3), 1);
    // Keeps hover colours out of the picture before colours are compared.
    s.h.pointer_leave();
    s.h.frame();
    EXPECT_TRUE(s.drew(ImGuiCol_Header));
    s.active = 3; // outside the list
    s.h.frame();
    EXPECT_FALSE(s.drew(ImGuiCol_Header));
    // The largest index there is: a range check written as active + 1 <= size would wrap round to
    // 0 and accept it.
    s.active = static_cast<std::size_t>(-1);
    s.h.frame();
    EXPECT_FALSE(s.drew(ImGuiCol_Header));
}

TEST(FramewickFileTabs, MutedTabsAreDimmed) {
    Strip s(files(2));
    s.h.pointer_leave();
    s.h.frame();
    EXPECT_FALSE(s.drew(ImGuiCol_TextDisabled));
    // Only the second tab changes between the two looks, so the dimmed colour must come from it.
    s.tabs[1].muted = true;
    s.h.frame();
    EXPECT_TRUE(s.drew(ImGuiCol_TextDisabled));
}

TEST(FramewickFileTabs, HoverShowsTheWholeTitle) {
    Strip s({{"a rather long file name that is cut.txt"}});
    s.h.move_to(s.tab(0).center());
    s.h.settle();
    EXPECT_TRUE(testing::tooltip_shown());
    // Same column but well below the strip, so the tooltip has to go once nothing is hovered.
    s.h.move_to(ImVec2(s.tab(0).center().x, 400));
    s.h.settle();
    EXPECT_FALSE(testing::tooltip_shown());
}

TEST(FramewickFileTabs, ManyTabsScrollSidewaysInOneRow) {
    Strip few(files(2));
    EXPECT_FALSE(few.window->ScrollbarX);
    EXPECT_FLOAT_EQ(few.window->Size.y, ImGui::GetFrameHeight());

    Strip many(files(20));
    EXPECT_TRUE(many.window->ScrollbarX);
    EXPECT_FALSE(many.window->ScrollbarY);
    // The scrollbar's height is added below the row instead of being taken from it, so the tabs
    // keep their full height.
    EXPECT_FLOAT_EQ(many.window->Size.y, ImGui::GetFrameHeight() + ImGui::GetStyle().ScrollbarSize);
    EXPECT_GT(many.window->ScrollMax.x, 0.0f);
    EXPECT_EQ(many.window->ScrollMax.y, 0.0f);
    EXPECT_EQ(many.tab(19).min.y, many.tab(0).min.y);

    // The last tab is reachable by scrolling.
    many.h.move_to(many.tab(0).center());
    // ImGui turns the vertical wheel into sideways scrolling while Shift is held. The key is
    // released before the click below, which should be a plain one.
    many.h.context().queue().key(toolkit::Key::LeftShift, true);
    // More steps than the strip needs; ImGui limits the scroll to ScrollMax, which the check below
    // relies on.
    for (int i = 0; i < 30; ++i) many.h.scroll(ImVec2(0, -5));
    many.h.context().queue().key(toolkit::Key::LeftShift, false);
    many.h.frames(2);
    EXPECT_EQ(many.window->Scroll.x, many.window->ScrollMax.x);
    many.h.click(many.tab(19).center());
    EXPECT_EQ(many.take(), std::vector{TabAction::select(19)});
}

TEST(FramewickFileTabs, ANewlyActiveTabIsScrolledIntoView) {
    Strip s(files(20));
    EXPECT_EQ(s.window->Scroll.x, 0.0f);
    s.active = 19;
    s.h.frames(3);
    // The visible area without the scrollbar. The tab's left edge and its close button's right
    // edge must both lie inside, so a tab shown only in part fails.
    const ImRect visible = s.window->InnerRect;
    EXPECT_GE(s.tab(19).min.x, visible.Min.x);
    EXPECT_LE(s.close(19).max.x, visible.Max.x);
    s.active = 0;
    s.h.frames(3);
    EXPECT_EQ(s.window->Scroll.x, 0.0f);
}

// The host adds a tab and makes it active on "+", as an editor does; a
// second click on "+" makes another, whatever the strip scrolled into view.
TEST(FramewickFileTabs, SecondClickOnNewMakesAnotherTab) {
    Strip s(files(12), 11);
    for (int round = 0; round < 2; ++round) {
        // Taken before the click, because the list grows afterwards and the button is compared
        // with this place.
        const ImVec2 at = s.new_button().center();
        s.h.click(at);
        // The host's part: the names follow the list's size, so the rounds add "new12.txt" and
        // "new13.txt" and make index 12, then 13, active.
        for (const TabAction& a : s.take()) {
            ASSERT_EQ(a, TabAction::create());
            s.tabs.push_back({"new" + std::to_string(s.tabs.size()) + ".txt"});
            s.active = s.tabs.size() - 1;
        }
        s.h.frames(3);
        EXPECT_EQ(s.new_button().center().x, at.x) << "the button stays where it was";
    }
    EXPECT_EQ(s.tabs.size(), 14u);
}

// The character rule alone shortens a title: a 17-character name (and a
// 15-character one with the modified mark) shows whole, wide letters too.
TEST(FramewickFileTabs, LabelsAreDrawnAsTheRuleCutsThem) {
    for (const FileTab& tab : {FileTab{"WWWWWWWWWWWWWWWWW", false}, FileTab{"MMMMMMMMMMMMMMM", true},
                               FileTab{"WWWWWWWWWWWWWWWWWWWW", false}}) {
        Strip s({tab});
        // Measures the label as cut, not the full title; the tab must hold it with the frame
        // padding on both sides, or the drawing would clip it a second time.
        const float text = ImGui::CalcTextSize(tab_label(tab).c_str()).x;
        EXPECT_GE(s.tab(0).width(), text + 2 * ImGui::GetStyle().FramePadding.x) << tab.title;
    }
    Strip s({{"a.txt"}});
    EXPECT_EQ(s.tab(0).width(), 120.0f) << "short titles keep the common width";
}

} // namespace
} // namespace framewick::tabs
