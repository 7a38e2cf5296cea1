/*
 * Checks how queued input events are dealt out to frames and read back, both by the toolkit's own
 * readers and by ImGui. Most tests give a Harness a callback that runs as the frame body and
 * copies what it sees into locals, which are checked once the frames are over. Those locals are
 * declared before the Harness because the callback captures them by reference. Two tests drive a
 * Context by hand instead, so they can look between begin_frame and end_frame.
 */
#include "toolkit/harness.hpp"
#include "toolkit/input.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toolkit {
namespace {

// The ImGui calls used here take an index into io.KeysDown, and the toolkit's enum value serves
// directly as that index.
int key_index(Key key) { return static_cast<int>(key); }

TEST(ToolkitFrameInput, ConsumedKeyPressIsGoneForLaterReaders) {
    int first_saw = 0, consumed = 0, later_saw = 0, shift_variant = 0;
    Harness h([&] {
        auto& in = input();
        first_saw += in.key_pressed(Key::S);
        // Asked before the plain shortcut on purpose: if extra wanted modifiers were ignored, this
        // call would swallow the press and `consumed` would stay 0. The counters add up over all
        // frames, so a 1 also means that no second frame saw the same press.
        shift_variant += in.consume_key(Modifiers::Command() | Modifiers::Shift(), Key::S);
        consumed += in.consume_key(Modifiers::Command(), Key::S);
        later_saw += in.key_pressed(Key::S);
    });
    h.key(Key::S, Modifiers::Command());
    EXPECT_EQ(first_saw, 1);
    EXPECT_EQ(shift_variant, 0) << "Ctrl+S must not count as Ctrl+Shift+S";
    EXPECT_EQ(consumed, 1);
    EXPECT_EQ(later_saw, 0);
}

TEST(ToolkitFrameInput, ModifiersMatchExactlyButIgnoreSuper) {
    struct Case {
        Modifiers held;
        Modifiers wanted;
        bool matches;
    };
    // `held` is what the user presses and `wanted` is what the shortcut asks for. Ctrl+Super still
    // satisfies Command, while Ctrl+Shift does not. The last two rows pin down that wanting None
    // means no modifiers, not any modifiers.
    const Case cases[] = {
        {Modifiers::Ctrl(), Modifiers::Command(), true},
        {Modifiers::Ctrl() | Modifiers::Shift(), Modifiers::Command(), false},
        {Modifiers::Ctrl() | Modifiers::Alt(), Modifiers::Command(), false},
        {Modifiers::Ctrl() | Modifiers{.super = true}, Modifiers::Command(), true},
        {Modifiers::None(), Modifiers::None(), true},
        {Modifiers::Shift(), Modifiers::None(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.held.matches_exactly(c.wanted), c.matches);
}

TEST(ToolkitFrameInput, ConsumeKeysByRuleRemovesAllMatches) {
    std::size_t removed = 0;
    std::size_t left = 0;
    Context context;
    // ImGui needs a built font atlas before a frame can start, so this must come before
    // begin_frame.
    context.fonts().build(*ImGui::GetIO().Fonts, std::nullopt, {}, 1.0f);
    auto& q = context.queue();
    q.key(Key::Up, true);
    q.key(Key::Up, true, true); // auto-repeat
    q.key(Key::Down, true);
    context.begin_frame(1.0, {400, 300});
    removed = input().consume_keys([](const KeyPress& k) { return k.key == Key::Up; });
    left = input().events().size();
    context.end_frame();
    // Three presses reach the same frame. The rule takes both Up events, the auto-repeat included,
    // and 3 - 2 leaves the Down press for later readers.
    EXPECT_EQ(removed, 2u);
    EXPECT_EQ(left, 1u);
}

// A press and its release between the same two frames: the frame sees the
// press (our events and ImGui), the release arrives one frame later.
TEST(ToolkitInputQueue, TapBetweenTwoFramesStillCountsAsPress) {
    Context context;
    context.fonts().build(*ImGui::GetIO().Fonts, std::nullopt, {}, 1.0f);
    context.queue().key(Key::Enter, true);
    context.queue().key(Key::Enter, false);

    context.begin_frame(1.0, {400, 300});
    EXPECT_TRUE(input().key_pressed(Key::Enter));
    // Looks the key up by raw index, while the next check goes through ImGui's own key map, so
    // both routes must lead to the same key.
    EXPECT_TRUE(ImGui::IsKeyPressed(key_index(Key::Enter)));
    EXPECT_TRUE(ImGui::IsKeyPressedMap(ImGuiKey_Enter));
    context.end_frame();
    // The release is still queued after the first frame. A repaint delay of 0.0 asks for the next
    // frame at once; without it an idle program could leave Enter held until something else caused
    // a frame.
    EXPECT_TRUE(context.queue().pending());
    ASSERT_TRUE(context.repaint_after().has_value());
    EXPECT_EQ(*context.repaint_after(), 0.0);

    context.begin_frame(1.02, {400, 300});
    EXPECT_FALSE(input().key_pressed(Key::Enter));
    EXPECT_FALSE(ImGui::IsKeyDown(key_index(Key::Enter)));
    context.end_frame();
    EXPECT_FALSE(context.queue().pending());
}

TEST(ToolkitInputQueue, FastClickQueuedAtOnceStillClicksAButton) {
    int clicks = 0;
    Harness h([&] {
        if (ImGui::Button("Go")) ++clicks;
        mark("go");
    });
    // The button must be drawn once so that mark has recorded where it is before center is asked
    // for it.
    h.frame();
    auto& q = h.context().queue();
    q.pointer_move(h.center("go"));
    // An ImGui button reports its click on release, after a frame in which it was pressed. Both
    // events are queued together, so the queue has to spread them over frames for the count to
    // reach 1.
    q.pointer_button(PointerButton::Primary, true);
    q.pointer_button(PointerButton::Primary, false);
    h.settle();
    EXPECT_EQ(clicks, 1);
}

TEST(ToolkitInputQueue, KeyPressCarriesModifiersHeldAtThatMoment) {
    std::vector<KeyPress> presses;
    Harness h([&] {
        for (const Event& e : input().events())
            if (auto* k = std::get_if<KeyPress>(&e)) presses.push_back(*k);
    });
    auto& q = h.context().queue();
    q.key(Key::A, true);
    q.key(Key::LeftShift, true);
    q.key(Key::B, true);
    q.key(Key::LeftShift, false);
    q.key(Key::LeftCtrl, true);
    q.key(Key::C, true);
    h.settle();
    // Five keys go down, but only A, B and C give a KeyPress. Shift and Ctrl show up solely in the
    // modifiers of the presses after them, even when all events are queued before one frame.
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].modifiers, Modifiers::None());
    EXPECT_EQ(presses[1].modifiers, Modifiers::Shift());
    EXPECT_TRUE(presses[2].modifiers.command);
    EXPECT_FALSE(presses[2].modifiers.shift);
}

TEST(ToolkitInputQueue, TextTypedAfterBackspaceIsAppliedAfterIt) {
    std::string text = "abc";
    Harness h([&] {
        ImGui::InputText("##t", &text);
        mark("field");
    });
    h.frame();
    h.click(h.center("field"));
    ASSERT_TRUE(wants_keyboard_input());
    // Puts the cursor after "c", so that Backspace has a known letter to delete.
    h.key(Key::End);
    // Backspace, then "x", all before the next frame.
    auto& q = h.context().queue();
    // Order decides the result: deleting "c" and then typing gives "abx", whereas typing first
    // would let Backspace remove the "x" and leave "abc".
    q.key(Key::Backspace, true);
    q.key(Key::Backspace, false);
    q.text("x");
    h.settle();
    EXPECT_EQ(text, "abx");
}

TEST(ToolkitInputQueue, ClickFlagOnlyForReleasesWithoutDrag) {
    std::vector<PointerButtonEvent> buttons;
    Harness h([&] {
        for (const Event& e : input().events())
            if (auto* b = std::get_if<PointerButtonEvent>(&e)) buttons.push_back(*b);
    });
    h.click({100, 100});
    h.drag({100, 100}, {160, 100});
    // The click adds events 0 and 1, the drag adds 2 and 3, each as press then release. The drag's
    // release lies 60 pixels from its press, so it carries no click flag.
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_TRUE(buttons[0].pressed);
    EXPECT_EQ(buttons[0].pos.x, 100.0f);
    EXPECT_TRUE(buttons[1].click);
    EXPECT_FALSE(buttons[3].click);
    EXPECT_EQ(buttons[3].pos.x, 160.0f);
}

TEST(ToolkitInputQueue, ReleaseAllLetsGoOfHeldKeys) {
    Modifiers seen;
    Harness h([&] { seen = input().modifiers(); });
    h.hold(Modifiers::Ctrl() | Modifiers::Shift());
    EXPECT_TRUE(seen.command && seen.shift);
    // No key-up events are queued by hand here; the held modifiers must vanish from both the
    // toolkit's state and ImGui's io.
    h.context().queue().release_all();
    h.settle();
    EXPECT_EQ(seen, Modifiers::None());
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
}

TEST(ToolkitTextFields, ImGuisOwnUndoIsOffUnlessEnabled) {
    for (bool undo_enabled : {false, true}) {
        std::string text = "abc";
        Harness h([&] {
            ImGui::InputText("##t", &text);
            mark("field");
        });
        // Set before the first frame, so the field never runs under the other setting. Each round
        // also has a fresh text and Harness, so no undo history carries over.
        h.context().set_text_field_undo(undo_enabled);
        h.frame();
        h.click(h.center("field"));
        h.key(Key::End);
        h.type("d");
        ASSERT_EQ(text, "abcd");
        h.key(Key::Z, Modifiers::Command());
        EXPECT_EQ(text, undo_enabled ? "abc" : "abcd") << "undo enabled: " << undo_enabled;
    }
}

TEST(ToolkitFrameInput, TimeAndPassCounterAdvance) {
    double time = -1;
    std::uint64_t pass = 0;
    Harness h([&] {
        time = input().time();
        pass = input().pass_nr();
    });
    h.frame();
    // Only the difference is compared, so the test does not depend on where the clock starts. The
    // pass counter is absolute: 1 in the first frame, 2 after advance.
    const double t0 = time;
    EXPECT_EQ(pass, 1u);
    h.advance(1.5);
    EXPECT_NEAR(time - t0, 1.5, 1e-9);
    EXPECT_EQ(pass, 2u);
}

} // namespace
} // namespace toolkit
