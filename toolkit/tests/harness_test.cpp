/*
 * Exercises the UI test harness together with item ids, text editing, cursors, repaint requests,
 * dialogs and window closing. A test gives Harness a lambda or an App that draws one frame; mark()
 * records a widget's rectangle under a name, and the test aims clicks and drags at that name. A
 * frame must therefore have run before a mark is looked up. The lambdas capture the test's locals
 * by reference, so a test steers the interface by changing variables between frames and reads the
 * results from them afterwards.
 */
#include "toolkit/harness.hpp"
#include "toolkit/item.hpp"
#include "toolkit/text_edit.hpp"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace toolkit {
namespace {

TEST(ToolkitHarness, ClickAndDoubleClick) {
    int clicks = 0, doubles = 0;
    Harness h([&] {
        if (ImGui::Button("Button")) ++clicks;
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) ++doubles;
        mark("button");
    });
    h.frame();
    h.click(h.center("button"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 0);
    // Lets ImGui's double-click time run out, so the click above is not taken for the first half
    // of the double click.
    h.advance(1.0);
    h.double_click(h.center("button"));
    // A double click holds two full clicks, so Button fires twice more: 1 + 2 = 3.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(doubles, 1);
    // A click outside the button does nothing.
    h.click({h.bottom_right("button").x + 50, h.bottom_right("button").y + 50});
    EXPECT_EQ(clicks, 3);
}

// An item of our own, made the way custom widgets make theirs: pressed and
// held as people do (several frames between press and release, and a rest
// before a drag moves) as well as tapped as a machine does.
TEST(ToolkitHarness, CustomItemsTakeHeldClicksAndRestingDragsAtEitherPace) {
    for (const Pace pace : {Pace::Person, Pace::Machine}) {
        int clicks = 0, drags = 0;
        HarnessOptions options;
        options.pace = pace;
        Harness h(
            [&] {
                ImGuiWindow* window = ImGui::GetCurrentWindow();
                const ImVec2 pos = window->DC.CursorPos;
                const ImRect bb(pos, ImVec2(pos.x + 80, pos.y + 20));
                // Moves the layout cursor past the item, so the Dummy further down lands below it
                // and not on top.
                ImGui::ItemSize(bb);
                const Id id = add_item(bb, derive_id(current_id(), std::uint64_t{7}));
                if (!id) return;
                bool hovered = false, held = false;
                if (ImGui::ButtonBehavior(bb, id, &hovered, &held)) ++clicks;
                mark("item", bb);
                // A drag source attaches to the last item submitted, so this must follow
                // add_item() with no other widget between.
                if (ImGui::BeginDragDropSource()) {
                    ImGui::SetDragDropPayload("item", &clicks, sizeof clicks);
                    ImGui::EndDragDropSource();
                }
                ImGui::Dummy(ImVec2(80, 80));
                mark("target");
                if (ImGui::BeginDragDropTarget()) {
                    // By default the payload is returned only on the frame the mouse button is
                    // released, so one drag counts once.
                    if (ImGui::AcceptDragDropPayload("item")) ++drags;
                    ImGui::EndDragDropTarget();
                }
            },
            options);
        h.frame();
        const double before = h.time();
        h.click(h.center("item"));
        EXPECT_EQ(clicks, 1) << static_cast<int>(pace);
        // Measured on the harness's clock. The machine's pace has no lower bound to check.
        if (pace == Pace::Person) EXPECT_GE(h.time() - before, 0.1);
        h.drag(h.center("item"), h.center("target"));
        EXPECT_EQ(drags, 1) << static_cast<int>(pace);
    }
}

TEST(ToolkitHarness, ItemIdsAreNeverZeroNorTheWindowsId) {
    Harness h([&] {
        const Id window = ImGui::GetCurrentWindow()->ID;
        // The two ids item_id() has to replace: ImGui reads 0 as no item, and the window's id
        // already belongs to the window.
        for (const Id id : {Id{0}, window}) {
            const Id safe = item_id(id);
            EXPECT_NE(safe, 0u);
            EXPECT_NE(safe, window);
            EXPECT_EQ(item_id(id), safe) << "the same every time";
        }
        EXPECT_EQ(item_id(window + 1), window + 1);
        // Added under such an id, an item is no abort.
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        EXPECT_NE(add_item(ImRect(pos, ImVec2(pos.x + 10, pos.y + 10)), window), 0u);
    });
    h.frame();
}

// The one id on the stack under which `label` gets exactly `target`: a
// label's hash is affine in the id it starts from, so the bits solve.
Id seed_landing_on(const char* label, Id target) {
    // The hash from seed 0 is the constant of the affine map. XORing it away leaves a linear map
    // over bits, so hash(seed) = M * seed ^ constant.
    const Id constant = ImHashStr(label, 0, 0);
    std::uint32_t rows[32];  // column j of the map, as bit j of each row
    for (int bit = 0; bit < 32; ++bit) {
        // A seed with a single bit set yields that bit's column of M.
        const Id column = ImHashStr(label, 0, Id{1} << bit) ^ constant;
        for (int row = 0; row < 32; ++row) {
            // The array starts uninitialised, so the first column clears each row before bits are
            // ORed in.
            if (bit == 0) rows[row] = 0;
            rows[row] |= ((column >> row) & 1u) << bit;
        }
    }
    std::uint32_t want[32];
    for (int row = 0; row < 32; ++row) want[row] = ((target ^ constant) >> row) & 1u;
    int rank = 0;
    int pivot_of[32];
    // Gauss-Jordan elimination over single bits, where XOR both adds and subtracts. Rows with an
    // index below rank already own a pivot. Every swap and XOR on rows is repeated on want, so the
    // two sides stay equal.
    for (int bit = 0; bit < 32; ++bit) {
        int pivot = -1;
        for (int row = rank; row < 32; ++row)
            if ((rows[row] >> bit) & 1u) pivot = row;
        // Without a pivot the bit is free, and it stays 0 in the seed.
        if (pivot < 0) continue;
        std::swap(rows[pivot], rows[rank]);
        std::swap(want[pivot], want[rank]);
        // Clearing the bit in all other rows, not just the later ones, spares a back substitution.
        for (int row = 0; row < 32; ++row) {
            if (row != rank && ((rows[row] >> bit) & 1u)) {
                rows[row] ^= rows[rank];
                want[row] ^= want[rank];
            }
        }
        pivot_of[rank++] = bit;
    }
    Id seed = 0;
    // Each pivot row now gives one bit of the seed: want[3] = 1 with pivot_of[3] = 3 sets bit 3,
    // which adds 8.
    for (int row = 0; row < rank; ++row) seed |= Id{want[row]} << pivot_of[row];
    return seed;
}

// ImGui's own widgets under an id aimed so that their label lands on the
// window's id (or on 0): the guard moves them off, and they work.
TEST(ToolkitHarness, LabelledWidgetsAreKeptOffTheWindowsIdAndZero) {
    std::string text = "typed";
    int clicks = 0;
    Harness h([&] {
        const Id window = ImGui::GetCurrentWindow()->ID;
        for (const Id target : {window, Id{0}}) {
            const Id seed = seed_landing_on("##field", target);
            // The solver does not report a target it cannot reach, so the aim is confirmed before
            // the guard is judged.
            ASSERT_EQ(ImHashStr("##field", 0, seed), target) << "the aim is off";
            // Puts the seed on the id stack as it is; PushID would hash it with the id on top
            // first.
            ImGui::PushOverrideID(seed);
            {
                // Must cover both widgets and end before PopID(), since the guard pops from the
                // same id stack. The inner braces set that lifetime.
                SafeLabels safe({{"##field"}, {"##button"}});
                EXPECT_NE(ImGui::GetID("##field"), target);
                ImGui::InputText("##field", &text);
                // Marked in the window-id pass only, so the clicks below reach the widgets of that
                // pass and not those aimed at 0.
                if (target == window) mark("field");
                if (ImGui::Button("##button", ImVec2(20, 20))) ++clicks;
                if (target == window) mark("button");
            }
            EXPECT_EQ(current_id(), seed) << "the guard pops what it pushed";
            ImGui::PopID();
        }
        // Nothing is pushed where nothing would collide.
        const Id before = current_id();
        SafeLabels safe("##field");
        EXPECT_EQ(current_id(), before);
    });
    h.frame();
    h.click(h.center("button"));
    EXPECT_EQ(clicks, 1);
    h.click(h.center("field"));
    // The click at the field's centre lands right of the short text, which puts the caret at its
    // end.
    h.type("!");
    EXPECT_EQ(text, "typed!");
}

TEST(ToolkitHarness, PersonTypesOneCharacterAtATime) {
    std::string text;
    int frames_with_text = 0;
    Harness h([&] {
        // The focus request takes effect on a later frame than the one that makes it, so two
        // frames run before typing.
        if (ImGui::GetFrameCount() == 1) ImGui::SetKeyboardFocusHere();
        if (ImGui::InputText("##t", &text)) ++frames_with_text;
    });
    h.frames(2);
    const double before = h.time();
    h.type("h\u00e9llo");
    EXPECT_EQ(text, "h\u00e9llo");
    EXPECT_EQ(frames_with_text, 5) << "one change per character, the two-byte one whole";
    // Five characters have four gaps between them; at 15 characters a second those take 4 / 15 =
    // 0.267 s.
    EXPECT_GE(h.time() - before, 4.0 / 15.0);
}

// Three rows; row i is a drag source with payload i and a drop target that
// records (payload, whether the pointer was in its lower half).
struct Drop {
    int from;
    int onto;
    bool lower;
    // Lets the tests compare whole vectors of drops with EXPECT_EQ.
    bool operator==(const Drop&) const = default;
};

TEST(ToolkitHarness, DragProducesImGuiDragAndDrop) {
    std::vector<Drop> drops;
    bool cursor_grabbing_while_dragging = false;
    Harness h([&] {
        for (int i = 0; i < 3; ++i) {
            ImGui::PushID(i);
            ImGui::Selectable(("row " + std::to_string(i)).c_str());
            mark("row" + std::to_string(i));
            if (ImGui::BeginDragDropSource()) {
                ImGui::SetDragDropPayload("row", &i, sizeof i);
                ImGui::EndDragDropSource();
            }
            if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
                set_cursor(Cursor::Grabbing);
                cursor_grabbing_while_dragging = true;
            }
            if (ImGui::BeginDragDropTarget()) {
                if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload("row")) {
                    const ImRect r(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                    // ImGui hands the payload back as untyped bytes, so the cast must match the
                    // int stored by SetDragDropPayload above.
                    drops.push_back({*static_cast<const int*>(p->Data), i,
                                     ImGui::GetIO().MousePos.y > r.GetCenter().y});
                }
                ImGui::EndDragDropTarget();
            }
            ImGui::PopID();
        }
    });
    h.frame();
    // Two pixels above the bottom edge of row 2 lies in its lower half, so lower is true. The
    // second drag stops two pixels below the top of row 1, so there it is false.
    h.drag(h.center("row0"), {h.center("row2").x, h.bottom_left("row2").y - 2});
    EXPECT_EQ(drops, (std::vector<Drop>{{0, 2, true}}));
    EXPECT_TRUE(cursor_grabbing_while_dragging);

    drops.clear();
    h.drag(h.center("row2"), {h.center("row1").x, h.top_left("row1").y + 2});
    EXPECT_EQ(drops, (std::vector<Drop>{{2, 1, false}}));
    // A cursor holds only for the frame that asks for it: with the button up no row is dragged,
    // and the arrow returns.
    EXPECT_EQ(h.cursor(), Cursor::Arrow);
}

TEST(ToolkitHarness, CursorOfTheFrame) {
    bool grab = false;
    std::string text;
    Harness h([&] {
        if (grab) set_cursor(Cursor::Grabbing);
        ImGui::InputText("##field", &text);
        mark("field");
    });
    h.frame();
    EXPECT_EQ(h.cursor(), Cursor::Arrow);
    h.move_to(h.center("field"));
    EXPECT_EQ(h.cursor(), Cursor::TextInput);
    // The pointer still rests on the field, so this shows that set_cursor() wins over the text
    // cursor InputText wants, even though it is called first.
    grab = true;
    h.frame();
    EXPECT_EQ(h.cursor(), Cursor::Grabbing);
}

TEST(ToolkitHarness, RepaintRequestsSettleToTheEarliest) {
    // A negative delay means the frame makes no request.
    double delay = -1;
    Harness h([&] {
        if (delay >= 0) request_repaint_after(delay);
    });
    h.settle();
    EXPECT_FALSE(h.repaint_after().has_value()) << "an idle frame wants no other frame";
    delay = 1.0;
    h.frame();
    ASSERT_TRUE(h.repaint_after().has_value());
    EXPECT_NEAR(*h.repaint_after(), 1.0, 1e-9);
    // A later request does not push an earlier one back.
    delay = 5.0;
    h.frame();
    // The first request fell due 1.0 s after its frame. One frame of 1/60 s has passed since,
    // leaving about 0.983 s, and the new 5 s request is later than that.
    EXPECT_NEAR(*h.repaint_after(), 1.0 - 1.0 / 60.0, 1e-9);
    // Input asks for a few frames at once so hover states settle.
    delay = -1;
    h.advance(2.0);
    h.move_to({10, 10});
    ASSERT_TRUE(h.repaint_after().has_value());
    EXPECT_EQ(*h.repaint_after(), 0.0);
}

TEST(ToolkitHarness, ScriptedDialogsAnswerInOrderAndRecordCalls) {
    std::vector<std::optional<std::filesystem::path>> answers;
    bool ask = false;
    Harness h([&] {
        if (!ask) return;
        // Cleared at once so the three questions are asked in one frame only, however many frames
        // run.
        ask = false;
        answers.push_back(context().dialogs().open_file("/start"));
        answers.push_back(context().dialogs().save_file("/docs", "untitled.txt"));
        answers.push_back(context().dialogs().open_file("/start"));
    });
    h.dialogs().answer_open("/start/a.txt");
    // A scripted nullopt is a cancel that uses up an answer. The second open_file() also gets
    // nullopt, but because the only open answer is spent.
    h.dialogs().answer_save(std::nullopt);
    ask = true;
    h.frame();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], std::filesystem::path("/start/a.txt"));
    EXPECT_EQ(answers[1], std::nullopt);
    EXPECT_EQ(answers[2], std::nullopt) << "nothing scripted: cancelled";
    const auto& calls = h.dialogs().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].kind, ScriptedDialogs::Kind::Save);
    EXPECT_EQ(calls[1].folder, std::filesystem::path("/docs"));
    EXPECT_EQ(calls[1].suggested_name, "untitled.txt");
    EXPECT_EQ(h.dialogs().unused_answers(), 0u);
}

// The window-closing dance of an application that guards unsaved work.
class GuardedApp : public App {
public:
    bool dirty = true;
    bool quit = false;
    int intercepted = 0;
    void ui(Frame& frame) override {
        // Set before quit is handled, so the frame that clears dirty still shows the asterisk and
        // the next one drops it.
        frame.set_title(dirty ? "*doc — app" : "doc — app");
        if (frame.close_requested() && dirty) {
            frame.cancel_close();
            ++intercepted;
        }
        if (quit) {
            quit = false;
            // Must be false before the request raised by close() arrives, or the check above would
            // cancel that one too.
            dirty = false;
            frame.close();
        }
    }
};

TEST(ToolkitHarness, CloseRequestCanBeCancelledAndCloseCommandCloses) {
    GuardedApp app;
    Harness h(app);
    h.frame();
    EXPECT_EQ(h.title(), "*doc — app");
    EXPECT_EQ(h.context().take_title(), "*doc — app");
    EXPECT_EQ(h.context().take_title(), std::nullopt) << "an unchanged title is not sent again";

    h.request_close();
    EXPECT_EQ(app.intercepted, 1);
    EXPECT_FALSE(h.closed());

    app.quit = true;
    h.frame();
    EXPECT_FALSE(h.closed()) << "close() raises a request in a later frame";
    h.settle();
    EXPECT_TRUE(h.closed());
    // Still 1, because the request raised by close() found dirty already false and went through.
    EXPECT_EQ(app.intercepted, 1);
    EXPECT_EQ(h.title(), "doc — app");
}

TEST(ToolkitTextFields, EndingAnEditShowsTheValueChangedUnderneath) {
    std::string value = "old";
    bool reload = false;
    Id field = 0;
    Harness h([&] {
        if (reload) {
            reload = false;
            // Must come before InputText: a field being edited works from its own buffer and could
            // write the old text over the new value.
            end_text_edit();
            value = "from disk";
        }
        ImGui::InputText("##v", &value);
        // Refers to the last item submitted, so it has to follow InputText directly.
        field = ImGui::GetItemID();
        mark("field");
    });
    h.frame();
    h.click(h.center("field"));
    EXPECT_TRUE(has_keyboard_focus(field));
    // Moves the caret behind the last character wherever the click put it, so typing er turns old
    // into older.
    h.key(Key::End);
    h.type("er");
    EXPECT_EQ(value, "older");

    reload = true;
    h.frame();
    EXPECT_FALSE(wants_keyboard_input());
    // Extra frames would reveal a leftover buffer writing older back into the value.
    h.frames(2);
    EXPECT_EQ(value, "from disk");

    // Editing again starts from the new value, not the old buffer.
    h.click(h.center("field"));
    h.key(Key::End);
    h.type("!");
    EXPECT_EQ(value, "from disk!");
}

TEST(ToolkitTextFields, EndingAnotherFieldsEditChangesNothing) {
    std::string a = "a", b = "b";
    Id field_b = 0;
    Harness h([&] {
        ImGui::InputText("##a", &a);
        mark("a");
        ImGui::InputText("##b", &b);
        field_b = ImGui::GetItemID();
    });
    h.frame();
    h.click(h.center("a"));
    ASSERT_TRUE(wants_keyboard_input());
    // end_text_edit() works on ImGui's current context and is called here from outside a frame, so
    // the harness's context has to be made current first.
    h.context().make_current();
    end_text_edit(field_b);
    EXPECT_TRUE(wants_keyboard_input());
}

} // namespace
} // namespace toolkit

namespace toolkit {
namespace {

TEST(ToolkitHarness, AWindowThatAppearsWithoutInputGetsTheFrameThatShowsIt) {
    bool show = false;
    Harness h([&] {
        if (!show) return;
        ImGui::Begin("Floating", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::TextUnformatted("measured first, shown next");
        ImGui::End();
    });
    h.settle();
    show = true;
    h.frame();
    // ImGui hides an auto-resizing window on its first frame while it measures the contents. That
    // frame must ask for another at once, or the window would stay unseen until some input came;
    // the second frame shows it and asks for nothing more.
    ASSERT_TRUE(h.repaint_after().has_value());
    EXPECT_EQ(*h.repaint_after(), 0.0);
    h.frame();
    EXPECT_FALSE(h.repaint_after().has_value());
}

} // namespace
} // namespace toolkit
