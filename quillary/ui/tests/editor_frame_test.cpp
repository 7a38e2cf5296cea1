#include "quillary/app.hpp"
#include "quillary/editor.hpp"
#include "quillary/render.hpp"

#include "arbolet/ids.hpp"

#include "view_probe.hpp"

#include "framewick/panel.hpp"
#include "linecomb/path_utf8.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"
#include "toolkit/harness.hpp"
#include "toolkit/text_edit.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillary {
namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
using toolkit::Harness;
using toolkit::Key;
using toolkit::Modifiers;

const Modifiers command_key = Modifiers::Command();

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The editor frame in the root area (or beside another area), with the
// pointer resting over its document view so that its shortcuts apply.
struct Editor {
    EditorApp app;
    bool beside_other = false;
    bool other_active = false; // a panel beside the editor that takes keys too
    std::string shown;
    ImGuiWindow* area = nullptr; // the editor's own area
    ImGuiWindow* view = nullptr; // the document view's scroll area
    Harness h;

    explicit Editor(const std::vector<fs::path>& paths, bool beside = false)
        : app(paths, toolkit_save_dialog(), toolkit_open_dialog()), beside_other(beside), h([this] { draw(); }) {
        h.frame();
        if (!beside_other) rest();
    }

    void draw() {
        probe::ShownText text;
        if (beside_other) {
            ImGui::BeginChild("left", ImVec2(400, 0));
            editor_ui(app);
            area = ImGui::GetCurrentWindow()->DC.ChildWindows.back();
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("right");
            other_active = framewick::is_active();
            ImGui::Button("other", ImVec2(-1, -1));
            toolkit::mark("other");
            ImGui::EndChild();
        } else {
            editor_ui(app);
            area = ImGui::GetCurrentWindow()->DC.ChildWindows.back();
        }
        shown = text.finish();
        view = area->DC.ChildWindows.empty() ? nullptr : area->DC.ChildWindows.back();
    }

    // Over the document view, below its rows.
    void rest() { h.move_to({area->Rect().GetCenter().x, area->Rect().Max.y - 20}); }

    const Tab& tab(std::size_t i) { return app.tab(i); }
    std::string text_of(std::size_t i) { return tab(i).document().to_string(); }

    // An edit of tab `i` as its view would make it, recorded by the next
    // frame; the active tab stays as it was.
    void edit(std::size_t i, const Command& command) {
        const std::size_t shown = app.active_index();
        app.select(i);
        app.apply({command});
        app.commit();
        app.select(shown);
        h.frame();
    }

    ImVec2 key_field(std::size_t row) const { return h.center(entry_mark("document.key", {}, row)); }
    // The name of a section of the active tab, as its tree marked it.
    ImVec2 section_name(const arbolet::NodePath& path) const {
        const toolkit::Id tree = toolkit::derive_id(area->ID, "sections");
        return h.center("hierarchy.name" + std::to_string(arbolet::node_id(tree, path)));
    }

    // The middle of the gap before section `index` of the list at `parent`.
    ImVec2 gap(const arbolet::NodePath& parent, std::size_t index) const {
        const toolkit::Id tree = toolkit::derive_id(area->ID, "sections");
        return h.center("hierarchy.gap" + std::to_string(arbolet::gap_id(tree, parent, index)));
    }

    // Runs frames until `done` holds, for changes that arrive from another
    // thread (the file watcher).
    bool wait_for(const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            h.frame();
        }
        return done();
    }

    // Where the widget `label` of the document's own entry `row` takes the
    // pointer, found by moving along the row.
    // `inner` names a part of a composite widget (its own id scope).
    std::optional<ImVec2> seek_in_row(std::size_t row, const char* label, const char* inner = nullptr) {
        ImGuiID id =
            ImGui::GetIDWithSeed(label, nullptr, toolkit::derive_id(view->ID, static_cast<std::uint64_t>(row)));
        if (inner) id = ImGui::GetIDWithSeed(inner, nullptr, id);
        const ImVec2 start = key_field(row);
        for (float x = start.x; x < view->Rect().Max.x; x += 4.0f) {
            h.move_to({x, start.y});
            if (ImGui::GetHoveredID() == id) return ImVec2(x, start.y);
        }
        return std::nullopt;
    }

    bool dialog_shown() const {
        const ImGuiWindow* window = ImGui::FindWindowByName("Unsaved changes");
        return window && window->Active;
    }
};

TEST(QuillaryEditorFrame, ShortcutsOnlyWhileTheEditorIsTheActiveArea) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Editor e({dir / "a.txt"}, true);
    e.edit(0, command::SetValue{{}, 0, "w"});
    const ImVec2 inside = e.area->Rect().GetCenter();

    // Before any click, only while the pointer is over the editor.
    e.h.key(Key::T, command_key);
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.app.tab_count(), 1u);
    EXPECT_EQ(e.text_of(0), "k w\n");
    e.h.move_to(inside);
    e.h.key(Key::T, command_key);
    EXPECT_EQ(e.app.tab_count(), 2u);

    // A click into another area takes the keyboard there.
    e.h.click(e.h.center("other"));
    e.h.move_to(inside);
    e.h.key(Key::T, command_key);
    EXPECT_EQ(e.app.tab_count(), 2u);
    EXPECT_TRUE(e.other_active);

    // A click into the editor brings it back, wherever the pointer goes.
    e.h.click(inside);
    e.h.move_to(e.h.center("other"));
    e.h.key(Key::T, command_key);
    EXPECT_EQ(e.app.tab_count(), 3u);
}

TEST(QuillaryEditorFrame, UndoWhileTypingUndoesTheTypingAsOneStep) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Editor e({dir / "a.txt"});
    e.edit(0, command::SetValue{{}, 0, "w"});

    e.h.click(e.key_field(0));
    e.h.key(Key::End);
    e.h.type("a");
    e.h.type("b");
    ASSERT_EQ(e.text_of(0), "kab w\n");
    ASSERT_TRUE(toolkit::wants_keyboard_input());

    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "k w\n") << "the typing only, as one step";
    e.h.frames(3);
    EXPECT_EQ(e.text_of(0), "k w\n") << "the field does not write its old text back";
    EXPECT_FALSE(toolkit::wants_keyboard_input());
    EXPECT_NE(e.shown.find("{ k } { w }"), std::string::npos) << e.shown;

    // Redo brings the typing back in one step, and the undo before it the
    // earlier edit.
    e.h.key(Key::Y, command_key);
    EXPECT_EQ(e.text_of(0), "kab w\n");
    e.h.key(Key::Z, command_key);
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "k v\n");
    EXPECT_FALSE(e.tab(0).is_modified());

    // Typing again starts from the text shown.
    e.h.click(e.key_field(0));
    e.h.key(Key::End);
    e.h.type("c");
    EXPECT_EQ(e.text_of(0), "kc v\n");
}

// Each field is its own undo step, also when the keyboard goes straight from
// one field to the next, by a click or by Tab.
TEST(QuillaryEditorFrame, EveryFieldIsItsOwnUndoStep) {
    TempDir dir;
    const std::string text = "a 1\nb 2\n";
    write_file(dir / "a.txt", text);
    Editor e({dir / "a.txt"});
    const auto value = [&](std::size_t row) { return e.h.center(entry_mark("document.value", {}, row)); };

    e.h.click(value(0));
    e.h.type("X");
    e.h.click(value(1));
    e.h.type("Y");
    e.h.click({e.area->Rect().Max.x - 20, e.area->Rect().Max.y - 20}); // empty space
    ASSERT_EQ(e.text_of(0), "a 1X\nb 2Y\n");
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "a 1X\nb 2\n") << "the second field only";
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), text);

    // Tab from a key into its value (which selects the value's text).
    e.h.click(e.key_field(0));
    e.h.key(Key::End);
    e.h.type("K");
    e.h.key(Key::Tab);
    e.h.type("V");
    e.h.key(Key::Tab);
    e.h.type("W");
    e.h.click({e.area->Rect().Max.x - 20, e.area->Rect().Max.y - 20});
    ASSERT_EQ(e.text_of(0), "aK V\nW 2\n");
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "aK V\nb 2\n");
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "aK 1\nb 2\n");
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), text);
}

// A drag of a number field, a slide and a pick in the colour picker each make
// many changes over many frames; each is one undo step.
TEST(QuillaryEditorFrame, OneGestureIsOneUndoStep) {
    TempDir dir;
    fs::create_directories(dir / "config" / "quillary");
    write_file(dir / "config" / "quillary" / "cfg.schema", "w number\nv slider 0 100\nc color\n");
    testsupport::ScopedEnv config(testsupport::kConfigHomeVariable, linecomb::utf8_of(dir / "config"));
    const std::string text = "w 5\nv 50\nc #336699\n";
    write_file(dir / "a.cfg", text);
    Editor e({dir / "a.cfg"});

    struct Case {
        std::size_t row;
        const char* widget;
    };
    for (const Case c : {Case{0, "##number"}, Case{1, "##slider"}}) {
        const auto at = e.seek_in_row(c.row, c.widget);
        ASSERT_TRUE(at) << c.widget;
        e.h.drag(*at, {at->x + 37.0f, at->y}, 12);
        e.rest();
        ASSERT_NE(e.text_of(0), text) << c.widget;
        e.h.key(Key::Z, command_key);
        EXPECT_EQ(e.text_of(0), text) << c.widget << ": one Ctrl+Z undoes the whole drag";
    }

    // The colour: open the picker, drag twice in its square, close it.
    const auto swatch = e.seek_in_row(2, "##swatch", "##ColorButton");
    ASSERT_TRUE(swatch);
    e.h.click(*swatch);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    const ImVec2 square = g.OpenPopupStack[0].Window->DC.CursorStartPos;
    e.h.drag({square.x + 20, square.y + 20}, {square.x + 60, square.y + 50});
    e.h.drag({square.x + 30, square.y + 70}, {square.x + 80, square.y + 30});
    e.h.click({e.area->Rect().Max.x - 20, e.area->Rect().Max.y - 20}); // off the picker
    ASSERT_EQ(g.OpenPopupStack.Size, 0);
    ASSERT_NE(e.text_of(0), text);
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), text) << "one Ctrl+Z undoes the whole pick";
}

// The tree's keys work on the document: a held click selects a section, and
// each structural key is one undo step; keys typed into a field stay there.
TEST(QuillaryEditorFrame, SelectedSectionsAnswerTheTreesKeys) {
    TempDir dir;
    write_file(dir / "a.txt", "# a\n\nka 1\n# b\n\nkb 2\n# c\n\nkc 3\n");
    Editor e({dir / "a.txt"});
    const auto name = [&](const arbolet::NodePath& path) { return e.section_name(path); };

    e.h.click(name({0}));
    e.rest();
    e.h.key(Key::Down, Modifiers::Alt());
    EXPECT_EQ(e.text_of(0), "# b\n\nkb 2\n# a\n\nka 1\n# c\n\nkc 3\n") << "Alt+Down swaps with the next";
    e.h.key(Key::Right, Modifiers::Alt());
    EXPECT_EQ(e.text_of(0), "# b\n\nkb 2\n## a\n\nka 1\n# c\n\nkc 3\n") << "Alt+Right indents";
    e.h.key(Key::Delete);
    EXPECT_EQ(count(e.text_of(0), "# "), 3u) << "one Delete only arms";
    e.h.key(Key::Delete);
    EXPECT_EQ(e.text_of(0), "# b\n\nkb 2\n# c\n\nkc 3\n") << "the second removes";

    // Each key was one step.
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "# b\n\nkb 2\n## a\n\nka 1\n# c\n\nkc 3\n");
    e.h.key(Key::Z, command_key);
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "# a\n\nka 1\n# b\n\nkb 2\n# c\n\nkc 3\n");
    EXPECT_FALSE(e.tab(0).is_modified());

    // The Document menu does the same to the selected section.
    const auto menu = [&](const char* item) {
        e.h.click(e.h.center("menu.Document"));
        e.h.frame();
        e.h.click(e.h.center(std::string("menu.") + item));
        e.rest();
        e.h.frame();
    };
    e.h.click(name({1}));
    e.rest();
    menu("Move section up");
    EXPECT_EQ(e.text_of(0), "# b\n\nkb 2\n# a\n\nka 1\n# c\n\nkc 3\n");
    menu("Remove section");
    EXPECT_EQ(e.text_of(0), "# a\n\nka 1\n# c\n\nkc 3\n") << "choosing it in the menu is the confirmation";
    e.h.key(Key::Z, command_key);
    e.h.key(Key::Z, command_key);
    ASSERT_EQ(e.text_of(0), "# a\n\nka 1\n# b\n\nkb 2\n# c\n\nkc 3\n");

    // While a field has the keyboard, the keys edit its text only.
    e.h.click(e.h.center(entry_mark("document.key", {0}, 0)));
    e.h.key(Key::Home);
    e.h.key(Key::Delete);
    e.h.key(Key::Down, Modifiers::Alt());
    EXPECT_EQ(e.text_of(0), "# a\n\na 1\n# b\n\nkb 2\n# c\n\nkc 3\n");
}

// Escape closes the innermost thing open: a menu, the colour picker, the find
// bar. A menu is walked with the arrows and Return, and the keys it takes
// reach nothing beneath it.
TEST(QuillaryEditorFrame, EscapeClosesWhatIsOpen) {
    TempDir dir;
    fs::create_directories(dir / "config" / "quillary");
    write_file(dir / "config" / "quillary" / "cfg.schema", "c color\n");
    testsupport::ScopedEnv config(testsupport::kConfigHomeVariable, linecomb::utf8_of(dir / "config"));
    const std::string text = "c #336699\n# a\n\nka 1\n# b\n\nkb 2\n";
    write_file(dir / "a.cfg", text);
    Editor e({dir / "a.cfg"});
    const ImGuiContext& g = *ImGui::GetCurrentContext();

    e.h.click(e.section_name({1}));
    e.rest();
    e.h.click(e.h.center("menu.Document"));
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    e.h.key(Key::Up);
    e.h.key(Key::Escape);
    EXPECT_EQ(g.OpenPopupStack.Size, 0) << "Escape closes the menu";
    e.h.key(Key::Up, Modifiers::Alt());
    EXPECT_EQ(e.text_of(0), "c #336699\n# b\n\nkb 2\n# a\n\nka 1\n")
        << "neither the Up nor the Escape reached the tree: b stayed selected";

    // Right and Left walk to the menu beside, around the bar; back in Edit,
    // Down shows its first item, Undo.
    const auto showing = [&](const char* item) { return e.shown.find(item) != std::string::npos; };
    e.h.click(e.h.center("menu.Edit"));
    e.h.key(Key::Right);
    e.h.frame();
    EXPECT_TRUE(showing("Move section up") && !showing("Redo")) << "Document, right of Edit";
    e.h.key(Key::Right);
    e.h.frame();
    EXPECT_TRUE(showing("Save as") && !showing("Move section up")) << "File, around the bar";
    e.h.key(Key::Left);
    e.h.key(Key::Left);
    e.h.frame();
    EXPECT_TRUE(showing("Redo") && !showing("Save as")) << "Edit, left of Document";
    e.h.key(Key::Down);
    e.h.key(Key::Down);
    e.h.key(Key::Up);
    e.h.key(Key::Enter);
    e.rest();
    e.h.frame();
    EXPECT_EQ(e.text_of(0), text) << "Down, Down, Up, Return is Undo";

    // Walked with the keys: the first item of File is "New tab".
    e.h.click(e.h.center("menu.File"));
    e.h.key(Key::Down);
    e.h.key(Key::Enter);
    e.h.frame();
    EXPECT_EQ(g.OpenPopupStack.Size, 0);
    EXPECT_EQ(e.app.tab_count(), 2u) << "Return picks the item walked to";
    e.app.select(0);
    e.h.frame();

    // The colour picker: Escape closes it and keeps the colour.
    const auto swatch = e.seek_in_row(0, "##swatch", "##ColorButton");
    ASSERT_TRUE(swatch);
    e.h.click(*swatch);
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    e.h.key(Key::Escape);
    EXPECT_EQ(g.OpenPopupStack.Size, 0) << "Escape closes the picker";
    EXPECT_EQ(e.text_of(0), text);

    // The find bar, also when its field has let go of the keyboard; the
    // selection stays, for a second Escape.
    const ImVec2 a_row(e.section_name({0}).x + 200.0f, e.section_name({0}).y);
    e.h.click(a_row);
    e.rest();
    e.h.key(Key::F, command_key);
    ASSERT_TRUE(e.h.has_mark("find.field"));
    e.h.click(a_row);
    e.rest();
    ASSERT_FALSE(toolkit::wants_keyboard_input());
    e.h.key(Key::Escape);
    e.h.frame();
    EXPECT_EQ(e.shown.find("name, key or value"), std::string::npos) << "the bar is closed";
    e.h.key(Key::Down, Modifiers::Alt());
    EXPECT_EQ(e.text_of(0), "c #336699\n# b\n\nkb 2\n# a\n\nka 1\n") << "a is still selected";
}

// The gap between two sections takes the pointer over the empty rest of the
// line above it, right of the "+ entry" there, which keeps its own place,
// and over the thin gap of the upper section's own list of sections.
TEST(QuillaryEditorFrame, TheGapBetweenSectionsTakesTheEmptyLineAboveIt) {
    TempDir dir;
    write_file(dir / "a.txt", "# a\n\nka 1\n# b\n\nkb 2\n");
    Editor e({dir / "a.txt"});
    const toolkit::Rect add = e.h.rect(entry_mark("document.add", {0}, 0));
    const float low = add.max.y - 3.0f;
    e.h.click({add.center().x, low});
    e.rest();
    e.h.frame();
    EXPECT_EQ(e.text_of(0), "# a\n\nka 1\nkey\n# b\n\nkb 2\n") << "the button adds an entry";
    e.h.key(Key::Z, command_key);
    e.h.frame();
    e.h.click({e.view->Rect().Max.x - 120.0f, low});
    e.rest();
    e.h.frame();
    EXPECT_EQ(e.text_of(0), "# a\n\nka 1\n# section\n\n# b\n\nkb 2\n") << "beside it, a section is inserted";
    // The thin gap of a's own (empty) list of sections, below that line,
    // still inserts into a.
    e.h.key(Key::Z, command_key);
    e.h.frame();
    e.h.click(e.gap({0}, 0));
    e.rest();
    e.h.frame();
    EXPECT_EQ(e.text_of(0), "# a\n\nka 1\n## section\n\n# b\n\nkb 2\n");
}

// A value far too long for a one-line field shows its start and its size;
// Edit opens it below its row in parts, and Done takes what was typed into
// any of them as one edit that keeps every other byte; undo brings the value
// back. Cancel, Escape and a value replaced underneath leave it as it was.
TEST(QuillaryEditorFrame, AVeryLongValueIsShownByItsStartAndEditedInParts) {
    TempDir dir;
    // Two-byte characters after an odd start: parts cannot begin at round
    // numbers without cutting one.
    std::string value = "start";
    while (value.size() < 1536 * 1024) value += "\u00e9";
    write_file(dir / "a.txt", "short v\nlong " + value + "\n");
    Editor e({dir / "a.txt"});
    const auto stored = [&] { return std::string(e.tab(0).document().entries[1].value()); };
    const auto part = [](const char* name) { return entry_mark(name, {}, 1); };
    const auto open_parts = [&] {
        e.h.click(e.h.center(part("document.edit")));
        e.h.frame();
        return e.shown.find("Part 1 of 97: bytes 1\u201316,385 of 1,572,865") != std::string::npos;
    };
    EXPECT_NE(e.shown.find("{ start\u00e9\u00e9\u00e9"), std::string::npos) << "the start, readable";
    EXPECT_NE(e.shown.find("1.5 MiB"), std::string::npos);

    // Typed into the first part and the second: nothing reaches the value
    // before Done.
    ASSERT_TRUE(open_parts()) << e.shown.substr(0, 2000);
    e.h.type("<");
    e.h.click(e.h.center(part("document.long.later")));
    e.h.frame();
    e.h.type(">");
    EXPECT_NE(e.shown.find("Part 2 of 97: bytes 16,386\u201332,769"), std::string::npos);
    EXPECT_TRUE(stored() == value);
    e.h.click(e.h.center(part("document.long.done")));
    e.rest();
    e.h.frame();
    std::string expected = value;
    expected.insert(16385, ">");
    expected.insert(0, "<");
    EXPECT_EQ(stored().size(), expected.size());
    EXPECT_TRUE(stored() == expected) << "every byte kept, the two typed where they were typed";
    EXPECT_EQ(e.shown.find("Part 1 of"), std::string::npos) << "the parts are closed";

    e.h.key(Key::Z, command_key);
    EXPECT_TRUE(stored() == value) << "one undo step brings the value back";
    EXPECT_FALSE(e.tab(0).is_modified());

    // Cancel and Escape drop what was typed.
    ASSERT_TRUE(open_parts());
    e.h.type("x");
    e.h.click(e.h.center(part("document.long.cancel")));
    ASSERT_TRUE(open_parts());
    e.h.type("x");
    e.h.key(Key::Escape);
    e.h.frame();
    EXPECT_EQ(e.shown.find("Part 1 of"), std::string::npos);
    e.rest();
    e.h.frames(2);
    EXPECT_TRUE(stored() == value);
    EXPECT_FALSE(e.tab(0).is_modified());

    // A value replaced underneath is not written over with the old one's parts.
    ASSERT_TRUE(open_parts());
    e.h.type("x");
    e.edit(0, command::SetValue{{}, 1, value + "!"});
    e.h.frame();
    EXPECT_EQ(e.shown.find("Part 1 of"), std::string::npos);
    EXPECT_TRUE(stored() == value + "!");

    // From the keyboard: Tab from the key to the value's start, Return opens
    // its parts with the keyboard in the first, Ctrl+Page Down goes on to the
    // second, Ctrl+Return is Done.
    e.h.click(e.key_field(1));
    e.h.key(Key::Tab);
    e.h.key(Key::Enter);
    e.h.frame();
    EXPECT_NE(e.shown.find("Part 1 of"), std::string::npos);
    e.h.type("#");
    e.h.key(Key::PageDown, command_key);
    e.h.frame();
    e.h.type("$");
    e.h.key(Key::Enter, command_key);
    e.rest();
    e.h.frame();
    EXPECT_EQ(e.shown.find("Part 2 of"), std::string::npos);
    expected = value + "!";
    expected.insert(16385, "$");
    expected.insert(0, "#");
    EXPECT_TRUE(stored() == expected);
}

// Saving and undoing are in the File and Edit menus too.
TEST(QuillaryEditorFrame, FileAndEditMenusSaveAndUndo) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Editor e({dir / "a.txt"});
    const auto menu = [&](const char* name, const char* item) {
        e.h.click(e.h.center(std::string("menu.") + name));
        e.h.frame();
        e.h.click(e.h.center(std::string("menu.") + item));
        e.rest();
        e.h.frame();
    };
    e.edit(0, command::SetValue{{}, 0, "w"});
    menu("File", "Save");
    EXPECT_EQ(read_file(dir / "a.txt"), "k w\n");
    menu("Edit", "Undo");
    EXPECT_EQ(e.text_of(0), "k v\n");
    menu("Edit", "Redo");
    EXPECT_EQ(e.text_of(0), "k w\n");
    EXPECT_FALSE(e.tab(0).is_modified());
    e.h.dialogs().answer_save(dir / "b.txt");
    menu("File", "Save as\u2026");
    EXPECT_EQ(read_file(dir / "b.txt"), "k w\n");
    EXPECT_EQ(e.app.title("quillary"), "b.txt \u2014 quillary");
}

// Without a pointer: the arrows select a section, Return enters its first
// field, Tab walks its fields and out to the tree again, Shift+Tab in from
// the end; Ctrl+E adds an entry whose key takes the keyboard, Ctrl+N a
// section after the selected one.
TEST(QuillaryEditorFrame, TheDocumentWorksWithoutAPointer) {
    TempDir dir;
    write_file(dir / "a.txt", "# a\n\nka 1\nkb 2\n# b\n\n");
    Editor e({dir / "a.txt"});
    e.h.key(Key::Down);
    e.h.key(Key::Enter);
    e.h.type("kz"); // a field reached by the keyboard has its text selected
    for (const char* typed : {"2", "kc", "3"}) {
        e.h.key(Key::Tab);
        e.h.type(typed);
    }
    EXPECT_EQ(e.text_of(0), "# a\n\nkz 2\nkc 3\n# b\n\n");
    e.h.key(Key::Tab);
    EXPECT_FALSE(toolkit::wants_keyboard_input()) << "from the last field back to the tree";
    e.h.key(Key::Down);
    e.h.key(Key::E, command_key);
    e.h.type("new");
    e.h.key(Key::Tab);
    e.h.type("val");
    e.h.key(Key::Tab);
    e.h.key(Key::N, command_key);
    e.h.key(Key::Up);
    e.h.key(Key::Tab, Modifiers::Shift());
    e.h.type("w");
    e.h.key(Key::Tab, Modifiers::Shift());
    e.h.key(Key::Tab, Modifiers::Shift());
    EXPECT_FALSE(toolkit::wants_keyboard_input()) << "from the first field back to the tree";
    e.h.key(Key::Up);
    e.h.key(Key::Delete);
    e.h.key(Key::Delete);
    e.h.key(Key::S, command_key);
    EXPECT_EQ(read_file(dir / "a.txt"), "# b\n\nnew w\n# section\n\n")
        << "the keys acted on the sections selected last";

    // With nothing selected, Tab goes to the document's own first field.
    e.h.key(Key::Escape);
    e.h.key(Key::E, command_key);
    e.h.type("own");
    e.h.key(Key::Tab);
    e.h.key(Key::Tab);
    e.h.key(Key::Tab);
    e.h.type("again");
    EXPECT_EQ(e.text_of(0), "again\n# b\n\nnew w\n# section\n\n") << "the key typed over, the value empty";
}

// After a drag or an insert, the section moved or inserted is the selected
// one: Delete, Delete removes it, not whatever now holds the place it left.
TEST(QuillaryEditorFrame, TheSelectionFollowsWhatWasMoved) {
    const std::string text = "# a\n\nka 1\n# b\n\nkb 2\n# c\n\nkc 3\n";
    struct Case {
        const char* what;
        std::function<void(Editor&)> gesture;
        std::string after; // once the gesture's section is removed again
    };
    const auto drag = [](Editor& e, ImVec2 from, ImVec2 to) {
        e.h.drag(from, to);
        e.rest();
    };
    const std::vector<Case> cases{
        {"c dragged onto a swaps them",
         [&](Editor& e) { drag(e, e.section_name({2}), e.section_name({0})); },
         "# b\n\nkb 2\n# a\n\nka 1\n"},
        {"a dragged into the gap of c's children",
         [&](Editor& e) { drag(e, e.section_name({0}), e.gap({2}, 0)); },
         "# b\n\nkb 2\n# c\n\nkc 3\n"},
        {"a new section through the gap before b",
         [&](Editor& e) {
             e.h.click(e.gap({}, 1));
             e.rest();
         },
         text},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "a.txt", text);
        Editor e({dir / "a.txt"});
        e.h.click(e.section_name({1})); // something else selected before
        e.rest();
        e.h.advance(1.0);
        c.gesture(e);
        ASSERT_NE(e.text_of(0), text) << c.what;
        e.h.key(Key::Delete);
        e.h.key(Key::Delete);
        EXPECT_EQ(e.text_of(0), c.after) << c.what;
    }
}

// Ctrl+C, Ctrl+X and Ctrl+V move sections between files through the
// clipboard in the file format; text from elsewhere pastes the same way;
// each is one undo step, and in a field the keys are the field's.
TEST(QuillaryEditorFrame, SectionsTravelThroughTheClipboard) {
    TempDir dir;
    write_file(dir / "a.txt", "# a\n\nka 1\n## a1\n\n# b\n\nkb 2\n");
    write_file(dir / "c.txt", "# c\n\nkc 3\n");
    Editor e({dir / "a.txt", dir / "c.txt"});
    const auto name = [&](const arbolet::NodePath& path) { return e.section_name(path); };
    e.app.select(0);
    e.h.frame();

    e.h.click(name({0}));
    e.rest();
    e.h.key(Key::C, command_key);
    EXPECT_EQ(e.h.clipboard(), "# a\n\nka 1\n## a1\n\n");
    e.h.key(Key::X, command_key);
    EXPECT_EQ(e.text_of(0), "# b\n\nkb 2\n");

    // Into the other file, after its selected section.
    e.app.select(1);
    e.h.frame();
    e.h.click(name({0}));
    e.rest();
    e.h.key(Key::V, command_key);
    EXPECT_EQ(e.text_of(1), "# c\n\nkc 3\n# a\n\nka 1\n## a1\n\n");

    // Text copied in another program: read as a file is.
    e.h.set_clipboard("k v\r\n# z\r\nkz 9\r\n");
    e.h.key(Key::V, command_key);
    EXPECT_EQ(e.text_of(1), "# c\n\nkc 3\n# a\n\nka 1\nk v\n## a1\n\n# z\n\nkz 9\n")
        << "entries into the selected section (the pasted one), sections after it";

    // One step each.
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(1), "# c\n\nkc 3\n# a\n\nka 1\n## a1\n\n");
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(1), "# c\n\nkc 3\n");
    e.app.select(0);
    e.h.frame();
    e.h.key(Key::Z, command_key);
    EXPECT_EQ(e.text_of(0), "# a\n\nka 1\n## a1\n\n# b\n\nkb 2\n");

    // In a field, Ctrl+V pastes into the field only.
    e.h.set_clipboard("# not a section");
    e.h.click(e.h.center(entry_mark("document.key", {0}, 0)));
    e.h.key(Key::End);
    e.h.key(Key::V, command_key);
    EXPECT_EQ(e.text_of(0), "# a\n\nka# not a section 1\n## a1\n\n# b\n\nkb 2\n");
}

// Ctrl+F: typing finds as it goes, the match deep in a folded section is
// unfolded and selected, Enter and Shift+Enter walk the matches, Escape
// closes the bar and gives the keyboard back.
TEST(QuillaryEditorFrame, FindRevealsMatchesInFoldedSections) {
    TempDir dir;
    write_file(dir / "a.txt", "# a\n\nk 1\n# b\n\n## deep\n\nkey Needle\n# c\n\nneedle 2\n");
    Editor e({dir / "a.txt"});
    const toolkit::Id tree = toolkit::derive_id(e.area->ID, "sections");
    arbolet::set_open(e.h.context(), tree, arbolet::NodePath{1}, false);
    e.h.frame();
    ASSERT_EQ(e.shown.find("Needle"), std::string::npos) << "b is folded";

    e.h.key(Key::F, command_key);
    e.h.frame();
    e.h.type("needle");
    e.h.frames(2);
    EXPECT_NE(e.shown.find("1 of 2"), std::string::npos) << e.shown;
    EXPECT_NE(e.shown.find("{ Needle }"), std::string::npos) << "the match was not unfolded: " << e.shown;
    EXPECT_TRUE(arbolet::row_rect(e.h.context(), tree, arbolet::NodePath{1, 0}).has_value()) << "deep is not drawn";

    e.h.key(Key::Enter);
    e.h.frame();
    EXPECT_NE(e.shown.find("2 of 2"), std::string::npos) << e.shown;
    e.h.key(Key::Enter, Modifiers::Shift());
    e.h.frame();
    EXPECT_NE(e.shown.find("1 of 2"), std::string::npos) << e.shown;
    e.h.key(Key::F3);
    e.h.frame();
    EXPECT_NE(e.shown.find("2 of 2"), std::string::npos) << e.shown;

    // Case matters only when asked.
    e.h.click(e.h.center("find.case"));
    e.h.frame();
    EXPECT_NE(e.shown.find("1 of 1"), std::string::npos) << e.shown;

    // The controls stay in place whatever the count says.
    const float next_x = e.h.rect("find.next").min.x;
    e.h.click(e.h.center("find.field"));
    e.h.key(Key::End);
    e.h.type("zzz");
    e.h.frames(2);
    ASSERT_NE(e.shown.find("no matches"), std::string::npos) << e.shown;
    EXPECT_EQ(e.h.rect("find.next").min.x, next_x);

    e.h.key(Key::Escape);
    e.h.frames(2);
    EXPECT_EQ(e.shown.find("Find"), std::string::npos) << e.shown;
    EXPECT_FALSE(toolkit::wants_keyboard_input());
    EXPECT_EQ(e.text_of(0), "# a\n\nk 1\n# b\n\n## deep\n\nkey Needle\n# c\n\nneedle 2\n") << "finding changed the text";
}

// Ctrl+S on a text with a value that will not read back: the dialog says how
// many rows, where the first is and what the file would hold; F unfolds its
// section instead of saving, S saves.
TEST(QuillaryEditorFrame, RowsThatWillNotReadBackAreShownBeforeSaving) {
    TempDir dir;
    write_file(dir / "a.txt", "# a\n\nk 1\n# b\n\n## deep\n\nkey v\n");
    Editor e({dir / "a.txt"});
    const toolkit::Id tree = toolkit::derive_id(e.area->ID, "sections");
    arbolet::set_open(e.h.context(), tree, arbolet::NodePath{1}, false);
    e.edit(0, command::SetValue{{1, 0}, 0, "two\nlines"});
    ASSERT_EQ(e.shown.find("{ key }"), std::string::npos) << "b is folded: " << e.shown;

    e.h.key(Key::S, command_key);
    e.h.frame();
    EXPECT_NE(e.shown.find("1 row of a.txt will not read back as it stands"), std::string::npos) << e.shown;
    EXPECT_NE(e.shown.find("It, entry 1 of b \u203a deep, will be saved as:\nthe key \u201ckey\u201d with the value "
                           "\u201ctwo\u201d\nthe key \u201clines\u201d with no value"),
              std::string::npos)
        << e.shown;
    e.h.key(Key::F);
    e.h.frames(2);
    EXPECT_NE(e.shown.find("{ key } { two\nlines }"), std::string::npos) << "deep was not shown: " << e.shown;
    EXPECT_EQ(read_file(dir / "a.txt"), "# a\n\nk 1\n# b\n\n## deep\n\nkey v\n");

    e.h.key(Key::S, command_key);
    e.h.frame();
    e.h.key(Key::S);
    e.h.frame();
    EXPECT_EQ(read_file(dir / "a.txt"), "# a\n\nk 1\n# b\n\n## deep\n\nkey two\nlines\n");
}

// A match far down a long list, in rows the view does not draw, is drawn
// and scrolled to.
TEST(QuillaryEditorFrame, FindScrollsToAMatchFarDownALongList) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "k v" + std::to_string(i) + "\n";
    text += "k needle\n";
    write_file(dir / "a.txt", text);
    Editor e({dir / "a.txt"});
    ASSERT_EQ(e.shown.find("needle"), std::string::npos);
    e.h.key(Key::F, command_key);
    e.h.frame();
    e.h.type("needle");
    e.h.frames(3);
    EXPECT_NE(e.shown.find("{ k } { needle }"), std::string::npos) << "the match was not brought into view";
    EXPECT_EQ(e.shown.find("{ v0 }"), std::string::npos) << "the top of the list is still drawn";
}

// "Only matching sections" narrows the view to the sections with a match
// and their ancestors; an edit made there lands in the document.
TEST(QuillaryEditorFrame, FindCanNarrowTheViewToTheMatches) {
    TempDir dir;
    write_file(dir / "a.txt", "# a\n\nk 1\n# b\n\n## deep\n\nkey needle\n# c\n\nother 2\n");
    Editor e({dir / "a.txt"});
    e.h.key(Key::F, command_key);
    e.h.frame();
    e.h.type("needle");
    e.h.click(e.h.center("find.narrow"));
    e.rest(); // away from the option, whose hover text would end the shown text
    e.h.frames(2);
    EXPECT_NE(e.shown.find("{ needle }"), std::string::npos) << e.shown;
    EXPECT_EQ(count(e.shown, "[ + entry ]"), 3u) << "the own entries, b and deep: " << e.shown;
    EXPECT_EQ(e.shown.find("other"), std::string::npos) << "a section without a match is shown: " << e.shown;

    e.h.click(e.h.center(entry_mark("document.key", {0, 0}, 0)));
    e.h.key(Key::End);
    e.h.type("s");
    e.h.key(Key::Enter);
    e.h.frames(2);
    EXPECT_EQ(e.text_of(0), "# a\n\nk 1\n# b\n\n## deep\n\nkeys needle\n# c\n\nother 2\n");

    e.h.click(e.h.center("find.narrow"));
    e.rest(); // away from the option, whose hover text would end the shown text
    e.h.frames(2);
    EXPECT_NE(e.shown.find("other"), std::string::npos) << "the whole document is back: " << e.shown;
}

// An undo while the view is narrowed searches again; until that search has
// finished, the narrowed view shows the document as it is now, and an edit
// made there lands in the section it was made in.
TEST(QuillaryEditorFrame, NarrowedViewShowsTheDocumentAsItIsWhileTheSearchRuns) {
    // A long query against long runs of its near misses: each value costs the
    // search as much as the query is long, so it takes many frames.
    const std::string query = std::string(300, 'a') + "b";
    TempDir dir;
    std::string text = "# a\n\nk 1\n# b\n\nkey " + query + "\n";
    for (int i = 0; i < 1500; ++i) text += "# f\n\nk " + std::string(2000, 'a') + "\n";
    write_file(dir / "a.txt", text);
    Editor e({dir / "a.txt"});
    e.edit(0, command::RemoveSection{{0}});
    const auto searching = [&] { return e.shown.find("searching") != std::string::npos ||
                                        e.shown.find("1+") != std::string::npos; };

    e.h.key(Key::F, command_key);
    e.h.frame();
    e.h.type(query);
    e.h.click(e.h.center("find.narrow"));
    e.rest();
    ASSERT_TRUE(e.wait_for([&] { return !searching(); }));
    ASSERT_NE(e.shown.find("{ key } { " + query + " }"), std::string::npos) << e.shown;

    // a comes back before b, where the narrowed view showed b.
    e.h.key(Key::Z, command_key);
    ASSERT_TRUE(searching()) << "the search ended too soon to show anything";
    EXPECT_NE(e.shown.find("{ k } { 1 }"), std::string::npos) << "the document before the undo is shown: " << e.shown;
    e.h.click(e.h.center(entry_mark("document.key", {0}, 0))); // past the key's end
    e.h.type("s");
    EXPECT_TRUE(searching()) << "the edit was made after the search ended";
    e.h.key(Key::Enter);
    const std::string expected = "# a\n\nks 1\n# b\n\nkey " + query + "\n";
    EXPECT_EQ(e.text_of(0).substr(0, expected.size()), expected);
}

// A section edited so that it no longer matches leaves the narrowed view;
// the field being typed into there lets go rather than type into the
// section that takes its place.
TEST(QuillaryEditorFrame, FieldLetsGoWhenItsSectionLeavesTheNarrowedView) {
    TempDir dir;
    write_file(dir / "a.txt", "# b\n\nk needle\n# c\n\nk needle 2\n");
    Editor e({dir / "a.txt"});
    e.h.key(Key::F, command_key);
    e.h.frame();
    e.h.type("needle");
    e.h.click(e.h.center("find.narrow"));
    e.rest();
    e.h.frames(2);
    ASSERT_NE(e.shown.find("{ needle 2 }"), std::string::npos) << e.shown;

    e.h.click(e.h.center(entry_mark("document.value", {0}, 0)));
    e.h.key(Key::End);
    e.h.key(Key::Backspace);
    e.h.type("x");
    e.h.frames(2);
    EXPECT_EQ(e.text_of(0), "# b\n\nk needl\n# c\n\nk needle 2\n");
    EXPECT_FALSE(toolkit::wants_keyboard_input());
}

TEST(QuillaryEditorFrame, TabStripShowsWhileThereAreTwoTabs) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Editor e({dir / "a.txt"});
    const float alone = e.view->Pos.y;
    EXPECT_EQ(count(e.shown, "a.txt"), 0u) << e.shown;

    e.h.key(Key::T, command_key);
    ASSERT_EQ(e.app.tab_count(), 2u);
    EXPECT_EQ(e.app.active_index(), 1u);
    e.edit(0, command::SetValue{{}, 0, "w"});
    EXPECT_NE(e.shown.find("a.txt * untitled"), std::string::npos) << e.shown;
    EXPECT_GT(e.view->Pos.y, alone);

    // The strip's buttons switch tabs.
    e.h.click(e.h.center("editor.tab0"));
    EXPECT_EQ(e.app.active_index(), 0u);
    e.rest();

    // Closing the modified tab asks first; discarding leaves one tab and no strip.
    e.h.key(Key::W, command_key);
    EXPECT_EQ(e.app.pending(), Confirm{confirm::CloseTab{e.tab(0).id()}});
    EXPECT_NE(e.shown.find("Unsaved changes in a.txt.\nClose it anyway?\n"), std::string::npos) << e.shown;
    e.h.key(Key::D);
    e.h.frame();
    ASSERT_EQ(e.app.tab_count(), 1u);
    EXPECT_EQ(e.tab(0).title(), "untitled");
    EXPECT_EQ(count(e.shown, "untitled"), 0u) << e.shown;
    EXPECT_EQ(e.view->Pos.y, alone);
    EXPECT_EQ(read_file(dir / "a.txt"), "k v\n");
}

// More tabs than fit: the strip scrolls, and the list beside it reaches
// every tab; the one chosen is brought into view.
TEST(QuillaryEditorFrame, EveryTabStaysReachable) {
    TempDir dir;
    std::vector<fs::path> paths;
    for (int i = 0; i < 30; ++i)
        paths.push_back(dir / ("a rather long name for a file, number " + std::to_string(i) + ".cfg"));
    Editor e(paths);
    ASSERT_EQ(e.app.tab_count(), 30u);
    ASSERT_TRUE(e.h.has_mark("editor.all_tabs"));
    for (const std::size_t i : {29u, 0u, 17u}) {
        e.h.click(e.h.center("editor.all_tabs"));
        e.h.settle(); // the list shows
        ASSERT_TRUE(e.h.has_mark("editor.listed_tab" + std::to_string(i)));
        e.h.click(e.h.center("editor.listed_tab" + std::to_string(i)));
        e.h.frames(2);
        EXPECT_EQ(e.app.active_index(), i);
        // In view now, and a click on the strip's own tab keeps it.
        const toolkit::Rect tab = e.h.rect("editor.tab" + std::to_string(i));
        // A selectable's rectangle reaches half the item spacing past its sides.
        const float slack = ImGui::GetStyle().ItemSpacing.x / 2 + 0.5f;
        const ImRect strip = e.area->DC.ChildWindows[0]->InnerRect;
        EXPECT_GE(tab.min.x, strip.Min.x - slack) << i;
        EXPECT_LE(tab.max.x, strip.Max.x + slack) << i;
        e.h.click(tab.center());
        EXPECT_EQ(e.app.active_index(), i);
    }
}

TEST(QuillaryEditorFrame, CloseTabWithOneTabActsAsQuit) {
    for (const bool modified : {true, false}) {
        TempDir dir;
        write_file(dir / "a.txt", "k v\n");
        Editor e({dir / "a.txt"});
        if (modified) e.edit(0, command::SetValue{{}, 0, "w"});
        e.h.key(Key::W, command_key);
        EXPECT_EQ(e.app.tab_count(), 1u);
        if (!modified) {
            EXPECT_TRUE(e.app.take_quit());
            EXPECT_FALSE(e.app.pending().has_value());
            continue;
        }
        EXPECT_FALSE(e.app.take_quit());
        EXPECT_EQ(e.app.pending(), Confirm{confirm::Quit{}});
        EXPECT_TRUE(e.dialog_shown());
        EXPECT_EQ(count(e.shown, "Unsaved changes in a.txt.\nQuit anyway?\n"), 1u) << e.shown;

        e.h.key(Key::Escape);
        e.h.frame();
        EXPECT_FALSE(e.app.pending().has_value());
        EXPECT_FALSE(e.app.take_quit());
        EXPECT_FALSE(e.dialog_shown());
        EXPECT_TRUE(e.tab(0).is_modified());
    }
}

TEST(QuillaryEditorFrame, SavingFromTheConfirmationAsksForAPathForAnUntitledTab) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Editor e({dir / "a.txt"});
    e.edit(0, command::SetValue{{}, 0, "w"});
    e.h.key(Key::T, command_key);
    e.edit(1, command::AddEntry{{}});

    e.h.key(Key::Q, command_key);
    ASSERT_EQ(e.app.pending(), Confirm{confirm::Quit{}});
    EXPECT_NE(e.shown.find("Unsaved changes in a.txt, untitled.\nQuit anyway?\n"), std::string::npos) << e.shown;

    // Save: a.txt is written, the untitled tab asks where; cancelled, the
    // confirmation stays and the program runs on.
    e.h.key(Key::S);
    e.h.frame();
    EXPECT_EQ(read_file(dir / "a.txt"), "k w\n");
    const auto& calls = e.h.dialogs().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, toolkit::ScriptedDialogs::Kind::Save);
    EXPECT_EQ(calls[0].suggested_name, "");
    EXPECT_EQ(e.app.active_index(), 1u);
    EXPECT_EQ(e.app.pending(), Confirm{confirm::Quit{}});
    EXPECT_TRUE(e.dialog_shown());
    EXPECT_FALSE(e.app.take_quit());
    EXPECT_NE(e.shown.find("Unsaved changes in untitled.\nQuit anyway?\n"), std::string::npos) << e.shown;

    // Answered the second time: saved, and the program quits.
    e.h.dialogs().answer_save(dir / "b.txt");
    e.h.key(Key::S);
    EXPECT_EQ(read_file(dir / "b.txt"), "key\n");
    EXPECT_TRUE(e.app.take_quit());
    EXPECT_FALSE(e.app.pending().has_value());
}

// A tab with an unsaved edit of "a", and another program's change of the
// file on disk: of "e" (mergeable) or of "a" too (not mergeable).
struct Conflict {
    TempDir dir;
    std::optional<Editor> e;
    static constexpr const char* original = "a 1\nb 2\nc 3\nd 4\ne 5\n";
    static constexpr const char* ours = "a 10\nb 2\nc 3\nd 4\ne 5\n";

    explicit Conflict(bool mergeable) {
        write_file(dir / "f.txt", original);
        e.emplace(std::vector<fs::path>{dir / "f.txt"});
        e->edit(0, command::SetValue{{}, 0, "10"});
        write_file(dir / "f.txt", disk(mergeable));
        // The notice comes at once; whether the versions merge, a moment later.
        EXPECT_TRUE(e->wait_for([&] { return e->tab(0).conflict() == std::optional<bool>(mergeable); }));
        e->h.frame();
    }
    static std::string disk(bool mergeable) {
        return mergeable ? "a 1\nb 2\nc 3\nd 4\ne 50\n" : "a 11\nb 2\nc 3\nd 4\ne 5\n";
    }
};

TEST(QuillaryEditorFrame, DiskConflictKeys) {
    struct Case {
        const char* name;
        Key key;
        bool mergeable;
        bool editing; // a key field has the keyboard
        bool resolved;
        std::string document; // afterwards
        std::string file;
    };
    const std::string merged = "a 10\nb 2\nc 3\nd 4\ne 50\n";
    const Case cases[] = {
        {"reload", Key::R, true, false, true, Conflict::disk(true), Conflict::disk(true)},
        {"overwrite", Key::O, false, false, true, Conflict::ours, Conflict::ours},
        {"merge", Key::M, true, false, true, merged, Conflict::disk(true)},
        {"merge when it cannot", Key::M, false, false, false, Conflict::ours, Conflict::disk(false)},
        {"reload while editing", Key::R, true, true, false, Conflict::ours, Conflict::disk(true)},
        {"overwrite while editing", Key::O, true, true, false, Conflict::ours, Conflict::disk(true)},
    };
    for (const Case& c : cases) {
        Conflict conflict(c.mergeable);
        Editor& e = *conflict.e;
        ASSERT_EQ(e.tab(0).conflict(), std::optional<bool>(c.mergeable)) << c.name;
        EXPECT_NE(e.shown.find("f.txt was changed by another program, and you have unsaved changes here. "
                               "Saving is blocked until you choose."),
                  std::string::npos)
            << e.shown;
        EXPECT_EQ(count(e.shown, "[ Merge both (M) ]"), c.mergeable ? 1u : 0u) << c.name << "\n" << e.shown;
        if (c.editing) {
            e.h.click(e.key_field(1));
            ASSERT_TRUE(toolkit::wants_keyboard_input()) << c.name;
        }
        e.h.key(c.key);
        e.h.frame();
        EXPECT_EQ(e.tab(0).conflict().has_value(), !c.resolved) << c.name;
        EXPECT_EQ(e.text_of(0), c.document) << c.name;
        EXPECT_EQ(read_file(conflict.dir / "f.txt"), c.file) << c.name;
    }
}

// A file that is not UTF-8: its notice says why; Ctrl+S is refused with a
// notice of its own; O asks before anything is written, and the press that
// opened the dialog is not taken as its answer.
TEST(QuillaryEditorFrame, UnreadableFileIsOverwrittenOnlyOnceConfirmed) {
    TempDir dir;
    const std::string bytes = "# a\nk v\n\xff\xfe\n";
    write_file(dir / "f.txt", bytes);
    Editor e({dir / "f.txt"});
    EXPECT_NE(e.shown.find("f.txt cannot be read here: it is not UTF-8 text (the first invalid byte is at offset 8)."),
              std::string::npos)
        << e.shown;
    e.edit(0, command::AddEntry{{}});
    e.h.key(Key::S, command_key);
    e.h.frame();
    EXPECT_NE(e.shown.find("Did not save f.txt: the file on disk cannot be read here, and would be lost."),
              std::string::npos)
        << e.shown;
    EXPECT_EQ(read_file(dir / "f.txt"), bytes);

    e.h.key(Key::O);
    e.h.frame();
    EXPECT_EQ(read_file(dir / "f.txt"), bytes) << "the O that asked answered too";
    EXPECT_NE(e.shown.find("Write the text shown here over f.txt?"), std::string::npos) << e.shown;
    e.h.key(Key::Escape);
    e.h.frame();
    EXPECT_FALSE(e.app.pending());
    EXPECT_EQ(read_file(dir / "f.txt"), bytes);

    e.h.key(Key::O);
    e.h.frame();
    e.h.key(Key::O);
    e.h.frame();
    EXPECT_EQ(read_file(dir / "f.txt"), "key\n");
    EXPECT_EQ(e.shown.find("cannot be read"), std::string::npos) << e.shown;
}

// The file deleted while open: a notice, and the tab counts as unsaved.
TEST(QuillaryEditorFrame, DeletedFileNotice) {
    TempDir dir;
    write_file(dir / "f.txt", "k v\n");
    Editor e({dir / "f.txt"});
    fs::remove(dir / "f.txt");
    ASSERT_TRUE(e.wait_for([&] { return e.tab(0).deleted_on_disk(); }));
    e.h.frame();
    EXPECT_NE(e.shown.find("f.txt was deleted on disk. Its text is only here now"), std::string::npos) << e.shown;
    EXPECT_EQ(e.app.title("q"), "*f.txt \u2014 q");
    e.h.key(Key::S, command_key);
    e.h.frame();
    EXPECT_EQ(read_file(dir / "f.txt"), "k v\n");
    EXPECT_EQ(e.shown.find("deleted on disk"), std::string::npos) << e.shown;
}

TEST(QuillaryEditorFrame, ChangedElsewhereNotice) {
    for (const bool take : {true, false}) {
        TempDir dir;
        write_file(dir / "a.txt", "a 1\nb 2\n");
        Editor e({dir / "a.txt", dir / "a.txt"});
        e.edit(0, command::SetValue{{}, 0, "mine"});
        e.edit(1, command::SetValue{{}, 1, "theirs"});
        const std::string theirs = "a mine\nb theirs\n";
        ASSERT_EQ(e.text_of(1), theirs);
        ASSERT_TRUE(e.tab(0).changed_elsewhere());
        EXPECT_NE(e.shown.find("a.txt was changed in another panel. Your next edit overwrites it."),
                  std::string::npos)
            << e.shown;
        // Keep the other tab's own edit, so that "Keep mine" has something to overwrite.
        e.edit(0, command::SetValue{{}, 0, "again"});
        ASSERT_TRUE(e.tab(0).changed_elsewhere());

        e.h.click(e.h.center(take ? "notice.Take their version" : "notice.Keep mine"));
        e.rest();
        EXPECT_FALSE(e.tab(0).changed_elsewhere());
        if (take) {
            EXPECT_EQ(e.text_of(0), theirs);
            EXPECT_FALSE(e.tab(0).is_modified());
        } else {
            EXPECT_EQ(e.text_of(0), "a again\nb 2\n");
            EXPECT_EQ(*e.tab(0).shared().handle()->read_shared(), "a again\nb 2\n");
            EXPECT_TRUE(e.tab(1).changed_elsewhere()) << "the other tab has edits of its own";
        }
        EXPECT_EQ(read_file(dir / "a.txt"), "a 1\nb 2\n");
    }
}

// The watcher's flag is read by the frames themselves, so with a file open
// the editor asks for a frame within a second even without input.
TEST(QuillaryEditorFrame, CleanTabFollowsTheDiskWithoutInput) {
    {
        Editor untitled({});
        untitled.h.settle();
        EXPECT_FALSE(untitled.h.repaint_after().has_value());
    }
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Editor e({dir / "a.txt"});
    e.h.settle();
    ASSERT_TRUE(e.h.repaint_after().has_value());
    EXPECT_LE(*e.h.repaint_after(), 1.0);

    write_file(dir / "a.txt", "k changed\n");
    EXPECT_TRUE(e.wait_for([&] { return e.text_of(0) == "k changed\n"; }));
    EXPECT_FALSE(e.tab(0).is_modified());
    EXPECT_FALSE(e.tab(0).conflict().has_value());
}

// A field being typed into must let go when another document takes the place
// of the one it edits, or its next keystroke writes the old text over it.
TEST(QuillaryEditorFrame, FieldLetsGoWhenAnotherDocumentTakesItsPlace) {
    struct Case {
        const char* name;
        std::vector<const char*> files;
        const char* typed; // into the first key field of the last tab
        std::function<void(Editor&, const TempDir&)> act;
        std::vector<std::string> texts; // of the tabs afterwards
    };
    const Case cases[] = {
        {"reload", {"a.txt"}, "",
         [](Editor& e, const TempDir& dir) {
             write_file(dir / "a.txt", "m w\n");
             e.h.key(Key::O, command_key | Modifiers::Shift());
         },
         {"m w\n"}},
        {"open", {"a.txt"}, "x",
         [](Editor& e, const TempDir& dir) {
             e.h.dialogs().answer_open(dir / "b.txt");
             e.h.key(Key::O, command_key);
         },
         {"kx v\n", "m w\n"}},
        {"close", {"a.txt", "b.txt"}, "", [](Editor& e, const TempDir&) { e.h.key(Key::W, command_key); },
         {"k v\n"}},
        {"close after confirming", {"a.txt", "b.txt"}, "x",
         [](Editor& e, const TempDir&) {
             e.h.key(Key::W, command_key);
             e.h.key(Key::D);
         },
         {"k v\n"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "a.txt", "k v\n");
        write_file(dir / "b.txt", "m w\n");
        std::vector<fs::path> paths;
        for (const char* f : c.files) paths.push_back(dir / f);
        Editor e(paths);
        e.app.select(paths.size() - 1);
        e.h.frame();
        e.h.click(e.key_field(0));
        e.h.key(Key::End);
        if (*c.typed) e.h.type(c.typed);
        ASSERT_TRUE(toolkit::wants_keyboard_input()) << c.name;

        c.act(e, dir);
        e.h.type("y");
        e.h.frame();
        ASSERT_EQ(e.app.tab_count(), c.texts.size()) << c.name;
        for (std::size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(e.text_of(i), c.texts[i]) << c.name << " " << i;
    }
}

// A clean tab on the same file takes every keystroke's text; that must not
// end the edit in the active tab.
TEST(QuillaryEditorFrame, TypingGoesOnWhileAnotherTabFollows) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Editor e({dir / "a.txt", dir / "a.txt"});
    e.h.click(e.key_field(0));
    e.h.key(Key::End);
    e.h.type("a");
    e.h.type("b");
    e.h.frame();
    EXPECT_EQ(e.text_of(0), "kab v\n");
    EXPECT_EQ(e.text_of(1), "kab v\n");
    EXPECT_TRUE(toolkit::wants_keyboard_input());
}

// The application object as the window shell drives it.
struct Shell {
    App app;
    Harness h;
    explicit Shell(const std::vector<fs::path>& paths) : app(EditorApp(paths, toolkit_save_dialog())), h(app) {
        h.frame();
        h.move_to({400, 560});
    }
};

TEST(QuillaryAppFrame, TitleIsSentOnlyWhenItChanges) {
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Shell s({dir / "a.txt"});
    EXPECT_EQ(s.h.context().take_title(), "a.txt \u2014 quillary");
    // Something else sets the title: an unchanged editor does not send it again.
    s.h.context().set_title("elsewhere");
    s.h.context().take_title();
    s.h.frames(2);
    EXPECT_EQ(s.h.context().take_title(), std::nullopt);
    EXPECT_EQ(s.h.title(), "elsewhere");

    s.app.editor().apply({command::SetValue{{}, 0, "w"}});
    s.h.frame();
    EXPECT_EQ(s.h.context().take_title(), "*a.txt \u2014 quillary");
}

TEST(QuillaryAppFrame, CloseRequestWaitsForUnsavedEdits) {
    {
        Shell s({});
        s.h.request_close();
        EXPECT_TRUE(s.h.closed());
    }
    TempDir dir;
    write_file(dir / "a.txt", "k v\n");
    Shell s({dir / "a.txt"});
    s.app.editor().apply({command::SetValue{{}, 0, "w"}});
    s.h.frame();
    s.h.request_close();
    EXPECT_FALSE(s.h.closed());
    EXPECT_EQ(s.app.editor().pending(), Confirm{confirm::Quit{}});

    // Cancelled: the next request is held up again.
    s.h.key(Key::Escape);
    EXPECT_FALSE(s.app.editor().pending().has_value());
    s.h.request_close();
    EXPECT_FALSE(s.h.closed());
    EXPECT_EQ(s.app.editor().pending(), Confirm{confirm::Quit{}});

    // Discarded: the window closes and the file stays as it was.
    s.h.key(Key::D);
    s.h.settle();
    EXPECT_TRUE(s.h.closed());
    EXPECT_EQ(read_file(dir / "a.txt"), "k v\n");
}

} // namespace
} // namespace quillary
