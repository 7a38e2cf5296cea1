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
    const char* kinds[] = {"Select", "Close", "New"};
    *os << kinds[static_cast<int>(a.kind)] << "(" << a.index << ")";
}

TEST(TabLabel, CutsTitlesByCharacters) {
    struct Case {
        std::string title;
        bool modified;
        std::string label;
    };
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
        EXPECT_EQ(tab_label({c.title, c.modified, true}), c.label) << "muted " << c.title;
    }
}

// A strip over `tabs` whose answers are collected; marks where its items are.
struct Strip {
    std::vector<FileTab> tabs;
    std::size_t active = 0;
    std::vector<TabAction> actions;
    ImGuiWindow* window = nullptr;
    Harness h;

    explicit Strip(std::vector<FileTab> list, std::size_t active_tab = 0)
        : tabs(std::move(list)), active(active_tab), h([this] {
              const ImVec2 at = ImGui::GetCursorScreenPos();
              if (auto a = file_tabs(tabs, active)) actions.push_back(*a);
              window = ImGui::GetCurrentWindow()->DC.ChildWindows.back();
              const ImGuiStyle& style = ImGui::GetStyle();
              const float height = ImGui::GetFrameHeight();
              const float spacing = style.ItemSpacing.x;
              const float close = ImGui::CalcTextSize("\u00d7").x + 2 * style.FramePadding.x;
              const float stride = 120 + spacing + close + spacing + 1 + spacing;
              const float x0 = at.x - window->Scroll.x;
              for (std::size_t i = 0; i < tabs.size(); ++i) {
                  const float x = x0 + i * stride;
                  toolkit::mark("tab" + std::to_string(i), ImRect(x, at.y, x + 120, at.y + height));
                  toolkit::mark("close" + std::to_string(i),
                                ImRect(x + 120 + spacing, at.y + 4, x + 120 + spacing + close, at.y + height - 4));
              }
              const float x = x0 + tabs.size() * stride;
              toolkit::mark("new", ImRect(x, at.y, x + ImGui::CalcTextSize("+").x + 2 * style.FramePadding.x,
                                          at.y + height));
          }) {
        h.frames(3);
    }

    std::vector<TabAction> take() { return std::exchange(actions, {}); }

    // Whether the strip drew anything in `slot`'s colour last frame.
    bool drew(ImGuiCol slot) const {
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

TEST(FileTabs, ClicksReportTheirTab) {
    Strip s(files(3));
    s.h.click(s.h.center("tab2"));
    s.h.click(s.h.center("tab0"));
    s.h.click(s.h.center("close1"));
    s.h.click(s.h.center("new"));
    EXPECT_EQ(s.take(), (std::vector{TabAction::select(2), TabAction::select(0), TabAction::close(1),
                                     TabAction::create()}));
    // The close button's click is its own, not its tab's.
    s.h.click(ImVec2(s.h.rect("close2").Min.x + 1, s.h.center("close2").y));
    EXPECT_EQ(s.take(), std::vector{TabAction::close(2)});
}

TEST(FileTabs, EmptyListHasOnlyTheNewButton) {
    Strip s({});
    EXPECT_EQ(s.h.rect("new").Min.x, s.window->Pos.x);
    s.h.click(s.h.center("new"));
    EXPECT_EQ(s.take(), std::vector{TabAction::create()});
    EXPECT_FALSE(s.drew(ImGuiCol_Header));
}

TEST(FileTabs, OnlyTheActiveTabIsSelected) {
    Strip s(files(3), 1);
    s.h.pointer_leave();
    s.h.frame();
    EXPECT_TRUE(s.drew(ImGuiCol_Header));
    s.active = 3; // outside the list
    s.h.frame();
    EXPECT_FALSE(s.drew(ImGuiCol_Header));
    s.active = static_cast<std::size_t>(-1);
    s.h.frame();
    EXPECT_FALSE(s.drew(ImGuiCol_Header));
}

TEST(FileTabs, MutedTabsAreDimmed) {
    Strip s(files(2));
    s.h.pointer_leave();
    s.h.frame();
    EXPECT_FALSE(s.drew(ImGuiCol_TextDisabled));
    s.tabs[1].muted = true;
    s.h.frame();
    EXPECT_TRUE(s.drew(ImGuiCol_TextDisabled));
}

TEST(FileTabs, HoverShowsTheWholeTitle) {
    Strip s({{"a rather long file name that is cut.txt"}});
    s.h.move_to(s.h.center("tab0"));
    s.h.settle();
    EXPECT_TRUE(testing::tooltip_shown());
    s.h.move_to(ImVec2(s.h.center("tab0").x, 400));
    s.h.settle();
    EXPECT_FALSE(testing::tooltip_shown());
}

TEST(FileTabs, ManyTabsScrollSidewaysInOneRow) {
    Strip few(files(2));
    EXPECT_FALSE(few.window->ScrollbarX);
    EXPECT_FLOAT_EQ(few.window->Size.y, ImGui::GetFrameHeight());

    Strip many(files(20));
    EXPECT_TRUE(many.window->ScrollbarX);
    EXPECT_FALSE(many.window->ScrollbarY);
    EXPECT_FLOAT_EQ(many.window->Size.y, ImGui::GetFrameHeight() + ImGui::GetStyle().ScrollbarSize);
    EXPECT_GT(many.window->ScrollMax.x, 0.0f);
    EXPECT_EQ(many.window->ScrollMax.y, 0.0f);
    EXPECT_EQ(many.h.rect("tab19").Min.y, many.h.rect("tab0").Min.y);

    // The last tab is reachable by scrolling.
    many.h.move_to(many.h.center("tab0"));
    many.h.context().queue().key(toolkit::Key::LeftShift, true);
    for (int i = 0; i < 30; ++i) many.h.scroll(ImVec2(0, -5));
    many.h.context().queue().key(toolkit::Key::LeftShift, false);
    many.h.frames(2);
    EXPECT_EQ(many.window->Scroll.x, many.window->ScrollMax.x);
    many.h.click(many.h.center("tab19"));
    EXPECT_EQ(many.take(), std::vector{TabAction::select(19)});
}

TEST(FileTabs, ANewlyActiveTabIsScrolledIntoView) {
    Strip s(files(20));
    EXPECT_EQ(s.window->Scroll.x, 0.0f);
    s.active = 19;
    s.h.frames(3);
    const ImRect visible = s.window->InnerRect;
    EXPECT_GE(s.h.rect("tab19").Min.x, visible.Min.x);
    EXPECT_LE(s.h.rect("close19").Max.x, visible.Max.x);
    s.active = 0;
    s.h.frames(3);
    EXPECT_EQ(s.window->Scroll.x, 0.0f);
}

} // namespace
} // namespace framewick::tabs
