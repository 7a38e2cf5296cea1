/*
 * Drives the two confirmation dialogs with simulated input and checks which answer each key or
 * click gives. The Dialog fixture calls its dialog in each frame and stores the answers; a test
 * sends input through the harness, which runs frames, and then empties the store with take(). An
 * answer does not take the dialog down, only the shown flag does, so one fixture can serve a
 * series of cases.
 */
#include "framewick/confirm.hpp"

#include "probe.hpp"

#include <toolkit/harness.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace framewick::confirm {
namespace {

using toolkit::Harness;
using toolkit::Key;
using toolkit::Modifiers;

// ImGui finds a window by its name, so these must match the dialogs' titles exactly.
constexpr const char* unsaved_title = "Unsaved changes";
constexpr const char* conflict_title = "File changed on disk";

// Runs a dialog every frame and collects its answers; `seen_later` tells
// whether a reader after the dialog still saw an S.
template <class Answer>
struct Dialog {
    std::vector<Answer> answers;
    // Once true it stays true, so a check for false has to come before the input that sets it.
    bool seen_later = false;
    bool shown = true;
    // Has to stay the last member: the callback uses the others, which must exist before a frame
    // runs and outlive the harness.
    Harness h;

    // The callback keeps this, so a Dialog must not be copied or moved. S is read after show(),
    // where a key the dialog consumed no longer appears.
    template <class Show>
    explicit Dialog(Show show)
        : h([this, show] {
              if (!shown) return;
              if (std::optional<Answer> a = show()) answers.push_back(*a);
              seen_later = seen_later || toolkit::input().key_pressed(Key::S);
          }) {
        h.settle();
    }

    // Leaves the list empty, so each check sees just the answers since the last one.
    std::vector<Answer> take() { return std::exchange(answers, {}); }

    // Presses the keys in one frame (their releases follow in the next).
    void keys_together(std::initializer_list<Key> keys) {
        for (Key k : keys) h.context().queue().key(k, true);
        for (Key k : keys) h.context().queue().key(k, false);
        h.settle();
    }

    // Presses the button, then releases it in the same frame as a press of `key`.
    void click_with_key(ImVec2 button, Key key) {
        // The button answers on release, so it is the release that must share a frame with the
        // key. Both are queued before the next frame runs.
        h.move_to(button);
        h.press();
        h.context().queue().pointer_button(toolkit::PointerButton::Primary, false);
        h.context().queue().key(key, true);
        h.context().queue().key(key, false);
        h.settle();
    }
};

// The result is built directly in the caller's variable, with no move that would leave the
// captured this dangling.
Dialog<UnsavedAnswer> unsaved_dialog() {
    return Dialog<UnsavedAnswer>([] {
        return confirm_unsaved(toolkit::context(), "notes.txt has unsaved changes.\nSave them?");
    });
}

Dialog<ConflictAnswer> conflict_dialog() {
    return Dialog<ConflictAnswer>([] {
        return resolve_conflict(toolkit::context(), "notes.txt");
    });
}

using U = UnsavedAnswer;
using C = ConflictAnswer;

TEST(FramewickConfirmUnsaved, KeysAnswerOnlyWithoutModifiersExceptEscape) {
    struct Case {
        Key key;
        Modifiers modifiers;
        std::vector<U> expected;
    };
    const Modifiers super{.super = true};
    const Case cases[] = {
        {Key::S, {}, {U::Save}},
        {Key::D, {}, {U::Discard}},
        {Key::Escape, {}, {U::Cancel}},
        {Key::Escape, Modifiers::Ctrl(), {U::Cancel}},
        {Key::Escape, Modifiers::Shift() | Modifiers::Alt(), {U::Cancel}},
        {Key::S, Modifiers::Shift(), {}},
        {Key::S, Modifiers::Ctrl(), {}},
        {Key::D, Modifiers::Alt(), {}},
        {Key::S, super, {}},
        {Key::Enter, {}, {}},
        {Key::C, {}, {}},
    };
    auto d = unsaved_dialog();
    // settle runs further frames with the dialog still up, so a press that answered twice would
    // show as a longer list.
    for (const Case& c : cases) {
        d.h.key(c.key, c.modifiers);
        d.h.settle();
        EXPECT_EQ(d.take(), c.expected) << toolkit::key_name(c.key);
    }
}

TEST(FramewickConfirmUnsaved, LaterKeysWinInOneFrame) {
    auto d = unsaved_dialog();
    // The keys have a fixed rank, D over S over Escape, whatever the order of presses: D wins here
    // though pressed first, and S wins below though pressed last.
    d.keys_together({Key::D, Key::S, Key::Escape});
    EXPECT_EQ(d.take(), std::vector{U::Discard});
    d.keys_together({Key::Escape, Key::S});
    EXPECT_EQ(d.take(), std::vector{U::Save});
}

TEST(FramewickConfirmUnsaved, ButtonsAnswerAndBeatAKeyOfTheSameFrame) {
    auto d = unsaved_dialog();
    d.h.click(d.h.center("confirm_unsaved.cancel"));
    EXPECT_EQ(d.take(), std::vector{U::Cancel});
    d.h.click(d.h.center("confirm_unsaved.save"));
    EXPECT_EQ(d.take(), std::vector{U::Save});
    d.h.click(d.h.center("confirm_unsaved.discard"));
    EXPECT_EQ(d.take(), std::vector{U::Discard});

    // D outranks the other keys, so Cancel shows that the click beats even the strongest one.
    d.click_with_key(d.h.center("confirm_unsaved.cancel"), Key::D);
    EXPECT_EQ(d.take(), std::vector{U::Cancel});
    d.click_with_key(d.h.center("confirm_unsaved.save"), Key::Escape);
    EXPECT_EQ(d.take(), std::vector{U::Save});
}

// A plain S answers and must not reach code that runs after the dialog. Shift+S is no answer and
// has to pass through.
TEST(FramewickConfirmUnsaved, AnsweringKeysAreConsumedOthersPassOn) {
    auto d = unsaved_dialog();
    d.h.key(Key::S);
    EXPECT_FALSE(d.seen_later);
    d.h.key(Key::S, Modifiers::Shift());
    EXPECT_TRUE(d.seen_later);
}

TEST(FramewickConfirmUnsaved, AutoRepeatOfAHeldKeyDoesNotAnswer) {
    auto d = unsaved_dialog();
    // The first press falls in a frame without the dialog, so only the repeat queued below can
    // reach it.
    d.shown = false;
    d.h.key_down(Key::D); // held before the dialog appears
    d.shown = true;
    d.h.settle();
    d.h.context().queue().key(Key::D, true, true);
    d.h.settle();
    d.h.key_up(Key::D);
    EXPECT_TRUE(d.take().empty());
}

TEST(FramewickConfirmUnsaved, CentredFixedWindow) {
    auto d = unsaved_dialog();
    const ImGuiWindow* window = ImGui::FindWindowByName(unsaved_title);
    ASSERT_NE(window, nullptr);
    // The middle of an 800 by 600 screen.
    EXPECT_NEAR(window->Pos.x + window->Size.x / 2, 400.0f, 1.0f);
    EXPECT_NEAR(window->Pos.y + window->Size.y / 2, 300.0f, 1.0f);
    EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoCollapse);
    EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoResize);
    // Dragging the title bar does not move it.
    const ImVec2 before = window->Pos;
    d.h.drag(window->TitleBarRect().GetCenter(), ImVec2(40, 40));
    d.h.settle();
    // ImGui keeps a window object as long as its context lives, so the pointer is still valid
    // after the drag.
    EXPECT_EQ(window->Pos.x, before.x);
    EXPECT_EQ(window->Pos.y, before.y);
    EXPECT_TRUE(d.take().empty());

    // Not called, not shown.
    d.shown = false;
    d.h.settle();
    // FindWindowByName would not do here, as ImGui also remembers windows that are no longer
    // drawn.
    EXPECT_FALSE(testing::window_shown(unsaved_title));
}

// The choice is between Reload and Overwrite with no neutral way out, so Escape must neither
// answer nor hide the dialog.
TEST(FramewickResolveConflict, KeysAnswerWithoutModifiersAndNothingCancels) {
    struct Case {
        Key key;
        Modifiers modifiers;
        std::vector<C> expected;
    };
    const Case cases[] = {
        {Key::R, {}, {C::Reload}},
        {Key::O, {}, {C::Overwrite}},
        {Key::R, Modifiers::Shift(), {}},
        {Key::O, Modifiers::Ctrl(), {}},
        {Key::Escape, {}, {}},
        {Key::Escape, Modifiers::Ctrl(), {}},
        {Key::M, {}, {}},
    };
    auto d = conflict_dialog();
    for (const Case& c : cases) {
        d.h.key(c.key, c.modifiers);
        d.h.settle();
        EXPECT_EQ(d.take(), c.expected) << toolkit::key_name(c.key);
        EXPECT_TRUE(testing::window_shown(conflict_title));
    }
    // O outranks R, although it was pressed first.
    d.keys_together({Key::O, Key::R});
    EXPECT_EQ(d.take(), std::vector{C::Overwrite});
}

TEST(FramewickResolveConflict, ButtonsAnswerBeatKeysAndExplainThemselves) {
    auto d = conflict_dialog();
    d.h.click(d.h.center("resolve_conflict.reload"));
    EXPECT_EQ(d.take(), std::vector{C::Reload});
    d.h.click(d.h.center("resolve_conflict.overwrite"));
    EXPECT_EQ(d.take(), std::vector{C::Overwrite});
    d.click_with_key(d.h.center("resolve_conflict.reload"), Key::O);
    EXPECT_EQ(d.take(), std::vector{C::Reload});

    d.h.move_to(d.h.center("resolve_conflict.overwrite"));
    d.h.settle();
    EXPECT_TRUE(testing::tooltip_shown());
}

TEST(FramewickResolveConflict, AnchoredAtTheTopCentre) {
    auto d = conflict_dialog();
    const ImGuiWindow* window = ImGui::FindWindowByName(conflict_title);
    ASSERT_NE(window, nullptr);
    EXPECT_NEAR(window->Pos.x + window->Size.x / 2, 400.0f, 1.0f);
    EXPECT_EQ(window->Pos.y, 40.0f);
}

TEST(FramewickResolveConflict, LongNamesWrapWithinTheScreen) {
    std::string name;
    for (int i = 0; i < 40; ++i) name += "folder ";
    // The lambda holds name by reference, so name has to be declared before h. It is 40 * 7 = 280
    // characters long.
    Harness h([&] { resolve_conflict(toolkit::context(), name); });
    h.settle();
    const ImGuiWindow* window = ImGui::FindWindowByName(conflict_title);
    ASSERT_NE(window, nullptr);
    EXPECT_LE(window->Size.x, 800.0f);
    // Checked along with the width, since a window that fits could still start left of the screen.
    EXPECT_GE(window->Pos.x, 0.0f);
}

} // namespace
} // namespace framewick::confirm
