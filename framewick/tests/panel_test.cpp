/*
 * Runs docked panels, is_active and command_pressed inside a toolkit Harness, which calls a
 * drawing callback for each frame and feeds it pointer and key input. The callbacks record
 * rectangles under names with toolkit::mark, or store answers in flags, and the tests read these
 * back once frames have run. A later step therefore depends on the frames before it: a rectangle
 * or flag tells what the last run of the callback saw. Layout holds the arrangement for the size
 * tests and TwoPanels the one for the keyboard tests.
 */
#include "framewick/panel.hpp"

#include <toolkit/harness.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace framewick {
namespace {

using toolkit::Harness;
using toolkit::Key;
using toolkit::Modifiers;

// Has to be called inside a panel's show body, where ImGui's current window is the one the panel
// draws into; outside it the answer would be the host window.
ImRect current_window_rect() { return ImGui::GetCurrentWindow()->Rect(); }

TEST(FramewickDockedPanel, BuildersKeepTheSideDefaults) {
    // The checks sit in the callback because ImGui::GetID needs a current window, which exists
    // only while a frame is being built.
    Harness h([] {
        for (const DockedPanel& p : {left("l"), right("r")}) {
            EXPECT_TRUE(p.is_resizable());
            EXPECT_TRUE(p.has_separator_line());
            EXPECT_EQ(p.default_size_value(), 200.0f);
            EXPECT_EQ(p.min_size(), 96.0f);
            EXPECT_TRUE(std::isinf(p.max_size()));
        }
        for (const DockedPanel& p : {top("t"), bottom("b")}) {
            EXPECT_FALSE(p.is_resizable());
            EXPECT_TRUE(p.has_separator_line());
            // Bars have no fixed default: 0 goes with a height taken from the content, as the
            // Layout test below measures for one button and for two lines of text.
            EXPECT_EQ(p.default_size_value(), 0.0f);
            EXPECT_EQ(p.min_size(), 20.0f);
        }
        // The id is ImGui's hash of the name in the current window, so it depends on the place
        // where it is asked for as well as on the name.
        EXPECT_EQ(left("a").id(), ImGui::GetID("a"));
        EXPECT_NE(left("a").id(), left("b").id());
        EXPECT_EQ(bottom("b").side(), Side::Bottom);
    });
    h.frame();
}

// Panels on all four sides around a button that fills what is left.
struct Layout {
    float left_width = 200.0f;
    toolkit::Id top_id = 0, left_id = 0, right_id = 0;
    // Declared last, so the ids written through `this` are initialised before the harness is built
    // and outlive it. The callback keeps that pointer, so a Layout must not be copied or moved.
    Harness h;
    Layout()
        : h([this] {
              // Taken in the host window before any show call. Inside a panel's body another
              // window is current, and the same names would hash to other ids.
              top_id = top("top").id();
              left_id = left("left").id();
              right_id = right("right").id();
              // The order of the calls is the layout: the bars come first and span the full width,
              // the side panels then share the height between them, and the button gets what is
              // left.
              top("top").show([] {
                  ImGui::Button("toolbar");
                  toolkit::mark("top", current_window_rect());
              });
              bottom("bottom").show([] {
                  ImGui::TextUnformatted("status");
                  ImGui::TextUnformatted("second line");
                  toolkit::mark("bottom", current_window_rect());
              });
              left("left").show([] { toolkit::mark("left", current_window_rect()); });
              right("right").default_size(150.0f).show(
                  [] { toolkit::mark("right", current_window_rect()); });
              ImGui::Button("rest", ImGui::GetContentRegionAvail());
              toolkit::mark("rest");
          }) {
        // ImGui knows the size of a window's content only after it has been submitted, so
        // rectangles may need more than one frame to become final.
        h.frames(3);
    }

    // The middle of a panel's inner edge, where its resize grip is.
    ImVec2 edge(toolkit::Id panel) const { return h.center("docked_panel.edge" + std::to_string(panel)); }
};

TEST(FramewickDockedPanel, PanelsTakeTheirSideAndLeaveTheRest) {
    Layout l;
    const float spacing_x = ImGui::GetStyle().ItemSpacing.x;
    const float spacing_y = ImGui::GetStyle().ItemSpacing.y;
    // These locals hide the builder functions of the same names for the rest of the test.
    const toolkit::Rect top = l.h.rect("top"), bottom = l.h.rect("bottom"), left = l.h.rect("left"),
                 right = l.h.rect("right"), rest = l.h.rect("rest");

    // The top bar fits one button, the bottom bar two lines of text.
    EXPECT_FLOAT_EQ(top.height(), ImGui::GetFrameHeight());
    EXPECT_FLOAT_EQ(bottom.height(), 2 * ImGui::GetTextLineHeight() + spacing_y);
    EXPECT_FLOAT_EQ(top.width(), bottom.width());
    EXPECT_FLOAT_EQ(left.width(), 200.0f);
    EXPECT_FLOAT_EQ(right.width(), 150.0f);

    // Side panels sit between the bars; the rest fills the middle.
    EXPECT_FLOAT_EQ(left.min.y, top.max.y + spacing_y);
    EXPECT_FLOAT_EQ(left.max.y, bottom.min.y - spacing_y);
    EXPECT_FLOAT_EQ(right.max.x, top.max.x);
    EXPECT_FLOAT_EQ(rest.min.x, left.max.x + spacing_x);
    EXPECT_FLOAT_EQ(rest.max.x, right.min.x - spacing_x);
    EXPECT_FLOAT_EQ(rest.min.y, left.min.y);
    EXPECT_FLOAT_EQ(rest.max.y, left.max.y);
}

TEST(FramewickDockedPanel, SidePanelsResizeByTheirInnerEdgeWithinTheirRange) {
    Layout l;
    // A lambda and not a stored point, because the grip moves with every resize; each drag has to
    // start from where the edge is now.
    auto grip_of_left = [&] { return l.edge(l.left_id); };
    const float before = l.h.rect("left").width();
    l.h.drag(grip_of_left(), ImVec2(grip_of_left().x + 60, grip_of_left().y));
    l.h.frames(2);
    // 200 + 60 = 260, give or take a pixel.
    EXPECT_NEAR(l.h.rect("left").width(), before + 60, 1.0f);
    EXPECT_EQ(l.h.cursor(), toolkit::Cursor::ResizeHorizontal); // still over the grip

    // Not below the minimum.
    l.h.drag(grip_of_left(), ImVec2(0, grip_of_left().y));
    l.h.frames(2);
    // The drag aims at x = 0, far beyond the limit, and the width stops at the side panels'
    // default minimum of 96.
    EXPECT_FLOAT_EQ(l.h.rect("left").width(), 96.0f);

    // The right panel grows leftwards.
    const ImVec2 grip_of_right = l.edge(l.right_id);
    l.h.drag(grip_of_right, ImVec2(grip_of_right.x - 50, grip_of_right.y));
    l.h.frames(2);
    // Moving the right panel's edge 50 to the left adds to its width: 150 + 50 = 200.
    EXPECT_NEAR(l.h.rect("right").width(), 200.0f, 1.0f);

    // Top and bottom bars stay as they are.
    const float top_height = l.h.rect("top").height();
    // Bars mark an edge as well, though they are not resizable, so the drag starts exactly where a
    // grip would be.
    const ImVec2 grip_of_top = l.edge(l.top_id);
    l.h.drag(grip_of_top, ImVec2(grip_of_top.x, grip_of_top.y + 80));
    l.h.frames(2);
    EXPECT_FLOAT_EQ(l.h.rect("top").height(), top_height);
}

TEST(FramewickDockedPanel, SizeNeverExceedsTheRoom) {
    Harness h(
        [] {
            // 5000 is asked for on a display 300 wide. Both ends are checked below, since a panel
            // that kept its size could stick out on either side.
            right("wide").default_size(5000.0f).show([] { toolkit::mark("wide", current_window_rect()); });
        },
        {.display_size = {300, 200}});
    h.frames(2);
    EXPECT_GE(h.rect("wide").min.x, 0.0f);
    EXPECT_LE(h.rect("wide").max.x, 300.0f);
}

// Two side panels that report whether they have the keyboard.
struct TwoPanels {
    // Overwritten on every run of the panel's body, so after an input call the flags hold the
    // answer of the latest frame.
    bool a = false;
    bool b = false;
    Harness h;
    TwoPanels()
        : h([this] {
              left("a").show([this] {
                  a = is_active();
                  toolkit::mark("a", current_window_rect());
              });
              right("b").show([this] {
                  b = is_active();
                  toolkit::mark("b", current_window_rect());
              });
          }) {
        h.frames(2);
    }
    // Halfway between the facing edges, level with the middle of A: if A ends at x = 208 and B
    // starts at 592, the point is at x = 400.
    ImVec2 gap() const { return {(h.rect("a").max.x + h.rect("b").min.x) / 2, h.rect("a").center().y}; }
};

// Before any press the hovered panel is the active one, and over neither panel there is none. The
// flags are read straight after each move, so this relies on move_to running the callback.
TEST(FramewickIsActive, ThePointerDecidesUntilTheFirstPress) {
    TwoPanels p;
    p.h.move_to(p.h.center("a"));
    EXPECT_TRUE(p.a);
    EXPECT_FALSE(p.b);
    p.h.move_to(p.h.center("b"));
    EXPECT_FALSE(p.a);
    EXPECT_TRUE(p.b);
    p.h.move_to(p.gap());
    EXPECT_FALSE(p.a);
    EXPECT_FALSE(p.b);
    p.h.pointer_leave();
    EXPECT_FALSE(p.a);
    EXPECT_FALSE(p.b);
}

TEST(FramewickIsActive, TheLastPressedPanelKeepsTheKeyboard) {
    TwoPanels p;
    p.h.click(p.h.center("a"));
    EXPECT_TRUE(p.a);
    p.h.move_to(p.h.center("b"));
    EXPECT_TRUE(p.a);
    EXPECT_FALSE(p.b); // hovered, but A was pressed last
    p.h.pointer_leave();
    EXPECT_TRUE(p.a);

    // A press with the secondary button hands over the keyboard just as a primary one does.
    p.h.click(p.h.center("b"), {}, toolkit::PointerButton::Secondary);
    EXPECT_FALSE(p.a);
    EXPECT_TRUE(p.b);
    p.h.move_to(p.h.center("a"));
    EXPECT_FALSE(p.a);
    EXPECT_TRUE(p.b);

    // A press outside both panels changes nothing.
    p.h.click(p.gap());
    EXPECT_FALSE(p.a);
    EXPECT_TRUE(p.b);
}

TEST(FramewickIsActive, OnePanelKeepsTheKeyboardAfterItsFirstPress) {
    bool active = false;
    // Called without any docked panel, so the host window itself plays the panel's part.
    Harness h([&] { active = is_active(); });
    h.frame();
    h.move_to({100, 100});
    EXPECT_TRUE(active);
    h.pointer_leave();
    // With no press so far, leaving ends the activity; after the click below, the same move no
    // longer does.
    EXPECT_FALSE(active);
    h.click({100, 100});
    h.pointer_leave();
    EXPECT_TRUE(active);
}

TEST(FramewickIsActive, AWindowInFrontHidesThePanel) {
    bool a = false, b = false;
    Harness h([&] {
        left("a").show([&] {
            a = is_active();
            toolkit::mark("a", current_window_rect());
        });
        right("b").show([&] {
            b = is_active();
            toolkit::mark("b", current_window_rect());
        });
        // A floating window over the middle of panel A.
        ImGui::SetNextWindowPos({60, 200});
        // Covers x 60 to 160 and y 200 to 300, so the point (110, 250) used below is its centre.
        ImGui::SetNextWindowSize({100, 100});
        ImGui::Begin("floating");
        ImGui::End();
    });
    h.frames(2);
    const ImVec2 over_window(110, 250);
    // Without this, a point that missed panel A would let the test pass for the wrong reason.
    ASSERT_TRUE(h.rect("a").contains(over_window));
    h.move_to(over_window);
    EXPECT_FALSE(a);

    // Gives B the keyboard first, so the next click shows that a press on the floating window is
    // not counted as one on A, which lies beneath it.
    h.click(h.center("b"));
    h.click(over_window);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
}

TEST(FramewickCommandPressed, ExactShiftAndNoAlt) {
    struct Case {
        Key key;
        Modifiers modifiers;
        bool plain; // command+S
        bool shifted; // command+shift+S
    };
    const Modifiers super{.super = true};
    // Shift decides between the two commands, Alt rules out both, and an extra super changes
    // nothing. Rows without command, or with another key, expect neither.
    const Case cases[] = {
        {Key::S, Modifiers::Command(), true, false},
        {Key::S, Modifiers::Command() | Modifiers::Shift(), false, true},
        {Key::S, Modifiers::Command() | Modifiers::Alt(), false, false},
        {Key::S, Modifiers::Command() | Modifiers::Shift() | Modifiers::Alt(), false, false},
        {Key::S, Modifiers::Command() | super, true, false},
        {Key::S, {}, false, false},
        {Key::S, Modifiers::Shift(), false, false},
        {Key::S, Modifiers::Alt(), false, false},
        {Key::O, Modifiers::Command(), false, false},
    };
    bool plain = false, shifted = false;
    Harness h([&] {
        // Collected with "or" because a key stroke may span several frames; a plain assignment
        // would let a later frame wipe out the one that saw the press.
        plain = plain || command_pressed(toolkit::input(), Key::S, false);
        shifted = shifted || command_pressed(toolkit::input(), Key::S, true);
    });
    h.frame();
    for (const Case& c : cases) {
        // Clears what the previous case collected, or its answer would count for this one too.
        plain = shifted = false;
        h.key(c.key, c.modifiers);
        h.settle();
        EXPECT_EQ(plain, c.plain) << toolkit::key_name(c.key) << " ctrl " << c.modifiers.ctrl
                                  << " shift " << c.modifiers.shift << " alt " << c.modifiers.alt;
        EXPECT_EQ(shifted, c.shifted) << toolkit::key_name(c.key) << " shift " << c.modifiers.shift;
    }
}

TEST(FramewickCommandPressed, OnlyInTheFrameOfThePressAndNotOnceConsumed) {
    int frames_with_press = 0;
    bool consume = false;
    Harness h([&] {
        if (consume) toolkit::input().consume_key(Modifiers::Command(), Key::Z);
        if (command_pressed(toolkit::input(), Key::Z, false)) ++frames_with_press;
    });
    h.hold(Modifiers::Command());
    h.key_down(Key::Z);
    // The key stays down through these frames; counting every frame in which it is held would give
    // more than 1.
    h.frames(3);
    EXPECT_EQ(frames_with_press, 1);
    h.key_up(Key::Z);
    // From here on the callback consumes the press before command_pressed looks for it, so the
    // stroke below leaves the count at 1. Command is still held from the start of the test.
    consume = true;
    h.key(Key::Z);
    h.let_go(Modifiers::Command());
    EXPECT_EQ(frames_with_press, 1);
}

} // namespace
} // namespace framewick
