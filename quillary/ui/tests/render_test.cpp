#include "quillary/render.hpp"

#include "quillary/command.hpp"

#include "view_probe.hpp"

#include "arbolet/ids.hpp"
#include "toolkit/harness.hpp"
#include "toolkit/text_edit.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quillary {
namespace {

using toolkit::Harness;
using toolkit::Key;
using toolkit::Modifiers;
using arbolet::NodePath;

// The view as the editor frame drives it: each frame's commands are applied
// to the document after drawing, in order.
struct View {
    struct Frame {
        std::vector<Command> commands;
        std::string shown;
        // The document's own rows whose key field was drawn, in order.
        std::vector<std::size_t> own_keys;
    };

    Document doc;
    Schema schema;
    std::optional<std::filesystem::path> base;
    std::vector<Frame> frames;
    toolkit::Id tree = 0;
    // The scrolling area the view draws into, as of the last frame.
    ImGuiWindow* area = nullptr;
    Harness h;

    explicit View(std::string_view text, std::string_view schema_text = "")
        : doc(Document::from_string(text)), schema(Schema::from_string(schema_text)), h([this] { draw(); }) {
        h.settle();
    }

    void draw() {
        tree = toolkit::derive_id(toolkit::current_id(), "sections");

        probe::ShownText shown;
        const ImGuiID area_id = ImGui::GetID("document");
        std::vector<std::size_t> own_keys;
        toolkit::MarkSink harness_sink;
        harness_sink = toolkit::set_mark_sink([&](const std::string& name, const toolkit::Rect& rect) {
            constexpr std::string_view own_key = "document.key#";
            if (name.starts_with(own_key)) own_keys.push_back(std::stoul(name.substr(own_key.size())));
            harness_sink(name, rect);
        });
        std::vector<Command> commands = document_ui(doc, schema, base);
        toolkit::set_mark_sink(std::move(harness_sink));
        frames.push_back({commands, shown.finish(), std::move(own_keys)});
        char area_name[256];
        std::snprintf(area_name, sizeof area_name, "%s/%08X", ImGui::GetCurrentWindow()->Name, area_id);
        area = ImGui::FindWindowByName(area_name);
        for (const Command& c : commands) apply(doc, c);
    }

    const std::string& shown() const { return frames.back().shown; }

    // Every command since the last take, frame by frame.
    std::vector<std::vector<Command>> take() {
        std::vector<std::vector<Command>> out;
        for (Frame& f : frames)
            if (!f.commands.empty()) out.push_back(std::move(f.commands));
        frames.erase(frames.begin(), frames.end() - 1);
        frames.back().commands.clear();
        return out;
    }

    // The parts of entry rows, as the view marks them.
    ImVec2 entry_part(const char* part, const NodePath& path, std::size_t i) const {
        return h.center(entry_mark(part, path, i));
    }
    ImVec2 own_remove(std::size_t i) const { return entry_part("document.remove", {}, i); }
    ImVec2 own_key(std::size_t i) const { return entry_part("document.key", {}, i); }
    ImVec2 own_add() const { return entry_part("document.add", {}, 0); }

    // A section's header row and its parts, as the tree marks them.
    toolkit::Rect header(const NodePath& path) {
        const auto rect = arbolet::row_rect(h.context(), tree, path);
        EXPECT_TRUE(rect.has_value()) << "section row not drawn";
        return rect ? toolkit::Rect(rect->min.x, rect->min.y + 2, rect->max.x, rect->max.y - 2) : toolkit::Rect();
    }
    ImVec2 row_part(const char* part, const NodePath& path) const {
        return h.center(part + std::to_string(arbolet::node_id(tree, path)));
    }
    ImVec2 toggle(const NodePath& path) const { return row_part("hierarchy.toggle", path); }
    ImVec2 name(const NodePath& path) const { return row_part("hierarchy.name", path); }
    ImVec2 section_key(const NodePath& path, std::size_t i) const { return entry_part("document.key", path, i); }
};

using Commands = std::vector<Command>;

TEST(QuillaryDocumentView, TypingIntoAKeyFieldSetsTheWholeKey) {
    struct Case {
        const char* name;
        std::vector<std::pair<Key, Modifiers>> keys;
        const char* typed;
        const char* key;
    };
    const Case cases[] = {
        {"appended", {{Key::End, {}}}, "Xy", "notesXy"},
        {"emptied", {{Key::A, Modifiers::Command()}, {Key::Backspace, {}}}, "", ""},
        {"replaced", {{Key::A, Modifiers::Command()}}, "größe", "größe"},
    };
    for (const Case& c : cases) {
        View v("notes hello\n");
        v.h.click(v.own_key(0));
        for (const auto& [key, modifiers] : c.keys) v.h.key(key, modifiers);
        if (*c.typed) v.h.type(c.typed);
        v.h.frame();
        const auto frames = v.take();
        ASSERT_FALSE(frames.empty()) << c.name;
        for (const Commands& f : frames) {
            ASSERT_EQ(f.size(), 1u) << c.name;
            ASSERT_TRUE(std::holds_alternative<command::SetKey>(f[0])) << c.name;
            const auto& set = std::get<command::SetKey>(f[0]);
            EXPECT_EQ(set.path, NodePath{}) << c.name;
            EXPECT_EQ(set.entry, 0u) << c.name;
        }
        // Every command carries the whole text, so the last one is the key.
        EXPECT_EQ(std::get<command::SetKey>(frames.back()[0]).key, c.key) << c.name;
        EXPECT_EQ(v.doc.entries, (std::vector<Entry>{{c.key, "hello"}})) << c.name;
    }
    // An emptied key field shows its hint.
    View v("k v\n");
    v.h.click(v.own_key(0));
    v.h.key(Key::Backspace);
    v.h.click(v.own_add());
    EXPECT_EQ(v.doc.entries[0].key(), "");
    EXPECT_NE(v.shown().find("[ \u00d7 ] { key } { v }"), std::string::npos) << v.shown();
}

// A field would stop at the first NUL and write back the rest cut off; such
// keys and values show read-only, with a mark where each NUL is.
TEST(QuillaryDocumentView, TextsWithNulsAreShownWholeAndNeverCut) {
    for (const char* schema : {"", "k number", "k color"}) {
        using namespace std::string_literals;
        View v("", schema);
        v.doc.entries = {{"k"s, "a\0b"s}, {"x\0y"s, "v"s}};
        v.h.frame();
        EXPECT_NE(v.shown().find("{ a\u2400b }"), std::string::npos) << v.shown();
        EXPECT_NE(v.shown().find("{ x\u2400y }"), std::string::npos) << v.shown();
        for (const std::size_t row : {0u, 1u}) {
            v.h.click(row == 0 ? ImVec2(v.own_key(0).x + 150.0f, v.own_key(0).y) : v.own_key(1));
            v.h.key(Key::End);
            v.h.key(Key::Backspace);
            v.h.type("z");
            v.h.key(Key::Enter);
        }
        EXPECT_TRUE(v.take().empty()) << schema;
        EXPECT_EQ(v.doc.entries, (std::vector<Entry>{{"k"s, "a\0b"s}, {"x\0y"s, "v"s}})) << schema;
    }
}

// The format has no escapes: what will not read back as it stands is marked.
TEST(QuillaryDocumentView, RowsThatWillNotReadBackAreMarked) {
    using namespace std::string_literals;
    View v("");
    v.doc.entries = {{"plain"s, "value"s}, {"k"s, "two\nlines"s}};
    v.doc.sections = {Section(" padded "), Section("fine")};
    v.h.frame();
    EXPECT_NE(v.shown().find("{ two\nlines } !"), std::string::npos) << v.shown();
    EXPECT_EQ(v.shown().find("{ value } !"), std::string::npos) << v.shown();
    // Names are painted, not logged: the mark shows before the one section's
    // remove button, not the other's.
    EXPECT_NE(v.shown().find("! \u00d7"), std::string::npos) << v.shown();
    EXPECT_EQ(v.shown().find("! \u00d7"), v.shown().rfind("! \u00d7")) << v.shown();
}

TEST(QuillaryDocumentView, ValueEditorFollowsTheStoredKeyUntilTheNextFrame) {
    // A multi-line value editor draws its text on a line of its own.
    View v("notes hello\nnotes again\nplain x\n", "notes multiline\n");
    EXPECT_NE(v.shown().find("{ notes }\n{ hello }"), std::string::npos) << v.shown();
    EXPECT_NE(v.shown().find("{ notes }\n{ again }"), std::string::npos) << "same key, same type\n" << v.shown();
    EXPECT_NE(v.shown().find("{ plain } { x }"), std::string::npos) << v.shown();

    v.h.click(v.own_key(0));
    v.h.key(Key::End);
    v.frames.clear();
    v.h.type("X");
    v.h.frames(2);
    ASSERT_GE(v.frames.size(), 2u);
    std::size_t typed = 0;
    while (typed < v.frames.size() && v.frames[typed].commands.empty()) ++typed;
    ASSERT_LT(typed + 1, v.frames.size());
    EXPECT_EQ(v.frames[typed].commands, (Commands{command::SetKey{{}, 0, "notesX"}}));
    // The frame of the typing still edits the value as the stored key says...
    EXPECT_NE(v.frames[typed].shown.find("{ notesX }\n{ hello }"), std::string::npos) << v.frames[typed].shown;
    // ...and the next one as the new key says, with the value untouched.
    EXPECT_NE(v.frames[typed + 1].shown.find("{ notesX } { hello }"), std::string::npos)
        << v.frames[typed + 1].shown;
    EXPECT_EQ(v.doc.entries[0], (Entry{"notesX", "hello"}));
}

TEST(QuillaryDocumentView, RemoveButtonRemovesItsRow) {
    View v("a 1\nb 2\nc 3\n");
    v.h.click(v.own_remove(1));
    v.h.frame();
    EXPECT_EQ(v.take(), (std::vector<Commands>{{command::RemoveEntry{{}, 1}}}));
    EXPECT_EQ(v.doc.entries, (std::vector<Entry>{{"a", "1"}, {"c", "3"}}));
    EXPECT_EQ(v.shown().find("{ b }"), std::string::npos) << v.shown();
}

TEST(QuillaryDocumentView, AddEntryOnAnEmptyDocumentShowsARowKeyNextFrame) {
    View v("");
    EXPECT_EQ(v.shown().find("{"), std::string::npos) << "no rows\n" << v.shown();
    EXPECT_NE(v.shown().find("[ + entry ]"), std::string::npos) << v.shown();
    v.h.click(v.own_add());
    v.h.frame();
    EXPECT_EQ(v.take(), (std::vector<Commands>{{command::AddEntry{{}}}}));
    EXPECT_EQ(v.doc.entries, (std::vector<Entry>{{"key", ""}}));
    EXPECT_NE(v.shown().find("[ \u00d7 ] { key } {"), std::string::npos) << v.shown();
    EXPECT_NE(v.shown().find("[ + entry ]"), std::string::npos) << v.shown();

    // The same button in a section's body adds to that section.
    View s("# s\n\nk v\n");
    s.h.click(s.entry_part("document.add", {0}, 0));
    EXPECT_EQ(s.take(), (std::vector<Commands>{{command::AddEntry{{0}}}}));
}

TEST(QuillaryDocumentView, CollapsedSectionShowsNoRows) {
    View v("# s\n\nk v\n\n# t\n\nm w\n");
    EXPECT_NE(v.shown().find("{ k } { v }"), std::string::npos) << v.shown();
    v.h.click(v.toggle({0}));
    v.h.frame();
    EXPECT_EQ(v.shown().find("{ k }"), std::string::npos) << v.shown();
    EXPECT_NE(v.shown().find("{ m } { w }"), std::string::npos) << v.shown();
    // The open section's rows, drawn where the closed one's were, take typing.
    v.h.click(v.section_key({1}, 0));
    v.h.type("m");
    EXPECT_EQ(v.take(), (std::vector<Commands>{{command::SetKey{{1}, 0, "mm"}}}));
    v.h.click(v.toggle({0}));
    v.h.frame();
    EXPECT_NE(v.shown().find("{ k } { v }"), std::string::npos) << v.shown();
}

TEST(QuillaryDocumentView, FramesWithoutInputReturnNothing) {
    View v("n abc\nc #zz\ns 5\np pic.png\nm two\n# s\n\nk v\n## t\n\nx y\n",
           "n number\nc color\ns slider 0 10\np path\nm multiline\n");
    for (const ImVec2 pos : {v.own_key(0), v.own_key(2), v.own_remove(1), v.section_key({0}, 0)}) {
        v.h.move_to(pos);
        v.h.frames(3);
    }
    v.h.advance(2.0);
    EXPECT_TRUE(v.take().empty());
    EXPECT_EQ(v.doc.entries[0].value(), "abc") << "a number that does not read stays as it is";
}

// Commands summed up for comparing: kind, path, entry and text, except the
// value a slider happens to take.
std::string summary(const Command& command) {
    std::ostringstream out;
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, command::SetValue>) {
                out << "SetValue ";
                command::print_path(c.path, &out);
                out << " " << c.entry;
            } else {
                command::PrintTo(c, &out);
            }
        },
        command);
    return out.str();
}

// A quick user types a character and presses on a slider before the next
// frame: the field being left takes the character and ends its edit, and the
// slider jumps to the pointer, all in one frame. The commands of that frame
// come in the view's order, whatever the drawing order.
TEST(QuillaryDocumentView, OneFrameListsOwnRowsThenSectionRowsThenTreeChanges) {
    struct Case {
        const char* name;
        bool rename; // typing into the section's name instead of the own key
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"own row, then section row", false, {"SetKey{[], 0, \"aZ\"}", "SetValue [0] 0"}},
        // The name is drawn above the section's rows, its change comes last.
        {"section row, then the tree", true, {"SetValue [0] 0", "RenameSection{[0], \"sZ\"}"}},
    };
    for (const Case& c : cases) {
        View v("a 1\n# s\n\nk 5\n", "k slider 0 10\n");
        if (c.rename) {
            v.h.double_click(v.name({0}));
        } else {
            v.h.click(v.own_key(0));
        }
        v.h.key(Key::End);
        ASSERT_TRUE(v.take().empty()) << c.name;

        // The slider's left end: a press there sets its lowest value.
        const toolkit::Rect slider = v.h.rect(entry_mark("document.value", {0}, 0));
        v.h.move_to({slider.min.x + 2.0f, slider.center().y});
        v.h.context().queue().text("Z");
        v.h.context().queue().pointer_button(toolkit::PointerButton::Primary, true);
        v.h.frame();
        const auto frames = v.take();
        v.h.release();
        ASSERT_EQ(frames.size(), 1u) << c.name;
        std::vector<std::string> got;
        for (const Command& command : frames[0]) got.push_back(summary(command));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(QuillaryDocumentView, TreeChangesBecomeCommands) {
    const arbolet::Change changes[] = {
        arbolet::change::Insert{{1}, 2},     arbolet::change::Move{{0}, {1, 0}, 3},
        arbolet::change::Swap{{0}, {2, 1}},  arbolet::change::Remove{{1, 1}},
        arbolet::change::Dissolve{{2}},      arbolet::change::Rename{{0, 4}, "név"},
    };
    const Command commands[] = {
        command::InsertSection{{1}, 2},    command::MoveSection{{0}, {1, 0}, 3},
        command::SwapSections{{0}, {2, 1}}, command::RemoveSection{{1, 1}},
        command::DissolveSection{{2}},     command::RenameSection{{0, 4}, "név"},
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) EXPECT_EQ(command_for(changes[i]), commands[i]) << i;

    // One through the pointer: the remove button of a section row, armed and
    // confirmed, comes out as RemoveSection.
    View v("# s\n\n# t\n\nk v\n");
    const toolkit::Rect r = v.header({0});
    const ImVec2 remove{r.max.x - 6.0f, r.center().y};
    v.h.click(remove);
    v.h.click(remove);
    EXPECT_EQ(v.take(), (std::vector<Commands>{{command::RemoveSection{{0}}}}));
    EXPECT_EQ(v.doc.sections.size(), 1u);
}

// Every pointer action on section rows, held and paced as a person does, in
// the editor's own view (its spacing, its widgets in the rows): the rows are
// folded first, so that each gap lies right below a row.
TEST(QuillaryDocumentView, SectionRowsTakeEveryPointerActionAtAPersonsPace) {
    using toolkit::Modifiers;
    const char* text = "# a\n\nka 1\n\n# b\n\nkb 2\n\n# c\n\nkc 3\n";
    struct Case {
        const char* name;
        std::function<void(View&)> act;
        const char* expected;
    };
    const auto name_of = [](View& v, const NodePath& p) { return v.name(p); };
    const auto remove_of = [](View& v, const NodePath& p) {
        const toolkit::Rect r = v.header(p);
        return ImVec2(r.max.x - 6.0f, r.center().y);
    };
    const auto lower_edge = [](View& v, const NodePath& p) {
        const toolkit::Rect r = v.header(p);
        return ImVec2(r.center().x, r.max.y - 1.0f);
    };
    const auto upper_part = [](View& v, const NodePath& p) {
        const toolkit::Rect r = v.header(p);
        return ImVec2(r.center().x, r.min.y + 5.0f);
    };
    // The gap below a folded row, with the editor's row spacing of 1.
    const auto gap_below = [](View& v, const NodePath& p) {
        const toolkit::Rect r = v.header(p);
        return ImVec2(r.center().x, r.max.y + 3.0f);
    };
    const auto drag = [](View& v, ImVec2 from, ImVec2 to) {
        v.h.advance(1.0);
        v.h.drag(from, to);
    };
    const Case cases[] = {
        {"rename by double click",
         [&](View& v) {
             v.h.double_click(name_of(v, {1}));
             v.h.type("bee");
             v.h.key(Key::Enter);
         },
         "# a\n\nka 1\n# bee\n\nkb 2\n# c\n\nkc 3\n"},
        {"remove with two clicks",
         [&](View& v) {
             v.h.click(remove_of(v, {1}));
             v.h.click(remove_of(v, {1}));
         },
         "# a\n\nka 1\n# c\n\nkc 3\n"},
        // A top-level section's entries go to the document's own.
        {"dissolve with Ctrl on the second click",
         [&](View& v) {
             v.h.click(remove_of(v, {1}));
             v.h.click(remove_of(v, {1}), Modifiers::Command());
         },
         "kb 2\n# a\n\nka 1\n# c\n\nkc 3\n"},
        {"insert through a gap",
         [&](View& v) { v.h.click(gap_below(v, {0})); },
         "# a\n\nka 1\n# section\n\n# b\n\nkb 2\n# c\n\nkc 3\n"},
        {"drag onto the lower edge", [&](View& v) { drag(v, name_of(v, {0}), lower_edge(v, {2})); },
         "# b\n\nkb 2\n# c\n\nkc 3\n## a\n\nka 1\n"},
        {"drag onto the upper part swaps", [&](View& v) { drag(v, name_of(v, {0}), upper_part(v, {2})); },
         "# c\n\nkc 3\n# b\n\nkb 2\n# a\n\nka 1\n"},
        {"drag into a gap", [&](View& v) { drag(v, name_of(v, {2}), gap_below(v, {0})); },
         "# a\n\nka 1\n# c\n\nkc 3\n# b\n\nkb 2\n"},
    };
    for (const Case& c : cases) {
        View v(text);
        // Fold: each triangle hides its section's rows.
        for (const NodePath p : {NodePath{2}, NodePath{1}, NodePath{0}}) v.h.click(v.toggle(p));
        v.h.settle();
        ASSERT_EQ(v.shown().find("{ ka }"), std::string::npos) << "folded\n" << v.shown();
        ASSERT_EQ(v.shown().find("[ + entry ]"), v.shown().rfind("[ + entry ]")) << "only the document's own";
        c.act(v);
        v.h.settle();
        EXPECT_EQ(v.doc.to_string(), c.expected) << c.name;
    }
}

// Long lists: only rows in view are drawn; the rest are stepped over at
// their remembered (or, never drawn, one-line) height.

std::string numbered_entries(std::size_t count, std::string_view schema_key_every_third = "") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (!schema_key_every_third.empty() && i % 3 == 1)
            text += std::string(schema_key_every_third) + " v" + std::to_string(i) + "\n";
        else
            text += "k" + std::to_string(i) + " v" + std::to_string(i) + "\n";
    }
    return text;
}

TEST(QuillaryDocumentView, LongListsDrawAScreenfulAndScrollTheirWholeHeight) {
    constexpr std::size_t count = 20000;
    View v(numbered_entries(count));
    ASSERT_NE(v.area, nullptr);
    const float first_top = v.h.top_left(entry_mark("document.key", {}, 0)).y;
    const float pitch = v.h.top_left(entry_mark("document.key", {}, 1)).y - first_top;
    const float screenful = v.area->InnerRect.GetHeight() / pitch;
    v.h.frame();
    // ImGui sizes the content from the frame before.
    const float content = v.area->ContentSize.y;
    const std::vector<std::size_t>* drawn = &v.frames.back().own_keys;
    ASSERT_GE(drawn->size(), static_cast<std::size_t>(screenful) - 1);
    EXPECT_LE(drawn->size(), static_cast<std::size_t>(screenful) + 2);
    EXPECT_EQ(drawn->front(), 0u);
    EXPECT_GE(content, count * pitch) << "the scroll range covers every row";

    v.h.move_to(v.area->InnerRect.GetCenter());
    v.h.scroll({0.0f, -1.0e6f});
    v.h.frames(2);
    drawn = &v.frames.back().own_keys;
    ASSERT_FALSE(drawn->empty());
    EXPECT_EQ(drawn->back(), count - 1);
    EXPECT_LE(drawn->size(), static_cast<std::size_t>(screenful) + 2);
    const float scroll = v.area->Scroll.y;
    EXPECT_EQ(scroll, v.area->ScrollMax.y);
    EXPECT_EQ(v.area->ContentSize.y, content) << "the height guessed at first was the real one";
    // Everything stepped over took exactly the room its rows would have.
    EXPECT_FLOAT_EQ(v.h.top_left(entry_mark("document.key", {}, count - 1)).y + scroll,
                    first_top + (count - 1) * pitch);
    EXPECT_FLOAT_EQ(v.h.top_left(entry_mark("document.add", {}, 0)).y + scroll, first_top + count * pitch);
    EXPECT_LE(v.h.bottom_left(entry_mark("document.key", {}, count - 1)).y, v.area->ClipRect.Max.y);
    EXPECT_NE(v.shown().find("{ k19999 } { v19999 }"), std::string::npos);

    // The last row takes a click and typing like any other.
    v.h.click(v.own_key(count - 1));
    v.h.key(Key::End);
    v.h.type("x");
    v.h.click(v.own_key(count - 2));
    EXPECT_EQ(v.doc.entries[count - 1].key(), "k19999x");
}

TEST(QuillaryDocumentView, AFieldScrolledOutOfViewKeepsItsEdit) {
    for (const char* schema : {"", "k0 multiline"}) {
        const bool value = schema[0] != '\0';
        View v(numbered_entries(2000), schema);
        v.h.click(value ? v.h.center(entry_mark("document.value", {}, 0)) : v.own_key(0));
        v.h.key(Key::End);
        v.h.type("ab");
        v.h.move_to(v.area->InnerRect.GetCenter());
        v.h.scroll({0.0f, -200.0f});
        v.h.frames(2);
        const std::vector<std::size_t> drawn = v.frames.back().own_keys;
        ASSERT_GT(drawn.size(), 2u) << schema;
        EXPECT_EQ(drawn.front(), 0u) << "the row being edited is still drawn";
        EXPECT_GT(drawn[1], 100u) << schema;
        EXPECT_LT(v.h.bottom_left(entry_mark("document.value", {}, 0)).y, v.area->ClipRect.Min.y)
            << "out of view";
        v.h.type("cd");
        v.h.key(Key::Backspace);
        // A field in view ends the edit.
        v.h.click(v.own_key(drawn[2]));
        v.h.frame();
        EXPECT_EQ(value ? v.doc.entries[0].value() : v.doc.entries[0].key(), value ? "v0abc" : "k0abc") << schema;
    }
}

// A picker stays open while the document scrolls its section away: the
// section, and its row in it, are drawn wherever they lie.
TEST(QuillaryDocumentView, APickerInASectionStaysOpenWhileTheSectionScrollsAway) {
    View v("# s\n\nc #336699\n# t\n\n" + numbered_entries(2000), "c color\n");
    const toolkit::Rect key = v.h.rect(entry_mark("document.key", {0}, 0));
    const toolkit::Rect value = v.h.rect(entry_mark("document.value", {0}, 0));
    v.h.click({(key.max.x + value.min.x) / 2, value.center().y}); // the swatch between them
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    v.h.move_to({v.area->InnerRect.Max.x - 20, v.area->InnerRect.Max.y - 20}); // off the picker
    v.h.scroll({0.0f, -200.0f});
    v.h.frames(2);
    ASSERT_GT(v.area->Scroll.y, 0.0f);
    EXPECT_LT(v.header({0}).max.y, v.area->ClipRect.Min.y) << "the section is out of view";
    EXPECT_LT(v.h.bottom_left(entry_mark("document.value", {0}, 0)).y, v.area->ClipRect.Min.y);
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    EXPECT_EQ(g.OpenPopupStack[0].Window->LastFrameActive, g.FrameCount) << "the picker is still drawn";
}

TEST(QuillaryDocumentView, RowsOfEveryHeightLandWhereTheyBelongAfterScrolling) {
    // Every third row is a multi-line field, taller than a line.
    constexpr std::size_t count = 3000;
    View v(numbered_entries(count, "m"), "m multiline\n");
    const auto top_of = [&](std::size_t i) { return v.h.top_left(entry_mark("document.key", {}, i)).y; };
    const float first_top = top_of(0);
    const float line = top_of(1) - top_of(0);
    const float tall = top_of(2) - top_of(1);
    ASSERT_GT(tall, line * 1.5f);
    // Where row i lies in the content: each row takes its height when it
    // has been drawn before, one line when never.
    const auto rows_in_place = [&](const char* when) {
        std::vector<bool> seen(count, false);
        for (const View::Frame& f : v.frames)
            for (const std::size_t i : f.own_keys) seen[i] = true;
        std::vector<float> content_y(count);
        float y = first_top;
        for (std::size_t i = 0; i < count; ++i) {
            content_y[i] = y;
            y += seen[i] && i % 3 == 1 ? tall : line;
        }
        const std::vector<std::size_t>& drawn = v.frames.back().own_keys;
        ASSERT_GT(drawn.size(), 10u) << when;
        const float scroll = v.area->Scroll.y;
        for (const std::size_t i : drawn) EXPECT_FLOAT_EQ(top_of(i) + scroll, content_y[i]) << when << ", row " << i;
    };
    v.h.move_to(v.area->InnerRect.GetCenter());
    const auto scroll = [&](float wheel) {
        v.h.scroll({0.0f, wheel});
        v.h.frames(2);
    };
    // Less than a screen: the rows above were drawn and their heights known.
    scroll(-4.0f);
    ASSERT_GT(v.area->Scroll.y, 0.0f);
    rows_in_place("a few lines down");
    const float scrolled = v.area->Scroll.y;
    scroll(-800.0f);
    rows_in_place("far down");
    // Rows first drawn at the end turn out taller than guessed and lengthen
    // the content: the end is reached in a few turns of the wheel.
    for (int turn = 0; turn < 4 && v.frames.back().own_keys.back() != count - 1; ++turn) scroll(-1.0e6f);
    EXPECT_EQ(v.frames.back().own_keys.back(), count - 1);
    rows_in_place("at the end");
    scroll(1.0e6f);
    rows_in_place("back at the top");
    scroll(-4.0f);
    EXPECT_EQ(v.area->Scroll.y, scrolled);
    rows_in_place("down again");
}

TEST(QuillaryDocumentView, TabReachesTheRowsBeyondTheViewAndShowsThem) {
    View v(numbered_entries(2000));
    const auto in_view = [&](const char* part, std::size_t i) {
        const toolkit::Rect r = v.h.rect(entry_mark(part, {}, i));
        return r.min.y >= v.area->ClipRect.Min.y && r.max.y <= v.area->ClipRect.Max.y;
    };
    std::size_t last = 0;
    for (const std::size_t i : v.frames.back().own_keys)
        if (in_view("document.value", i)) last = i;
    v.h.click(v.h.center(entry_mark("document.value", {}, last)));
    // Key, value, key: each field reached by Tab has its text selected.
    for (const char* typed : {"X", "Y", "Z"}) {
        v.h.key(Key::Tab);
        v.h.type(typed);
    }
    v.h.frames(2);
    EXPECT_EQ(v.doc.entries[last + 1], (Entry{"X", "Y"}));
    EXPECT_EQ(v.doc.entries[last + 2].key(), "Z");
    EXPECT_TRUE(in_view("document.key", last + 2));

    v.h.move_to(v.area->InnerRect.GetCenter());
    v.h.scroll({0.0f, -100.0f});
    v.h.frames(2);
    std::size_t first = 0;
    for (const std::size_t i : v.frames.back().own_keys)
        if (!first && in_view("document.key", i)) first = i;
    ASSERT_GT(first, last + 1);
    v.h.click(v.own_key(first));
    for (const char* typed : {"x", "y", "z"}) {
        v.h.key(Key::Tab, Modifiers::Shift());
        v.h.type(typed);
    }
    v.h.frames(2);
    EXPECT_EQ(v.doc.entries[first - 1], (Entry{"y", "x"}));
    EXPECT_EQ(v.doc.entries[first - 2].value(), "z");
    EXPECT_TRUE(in_view("document.value", first - 2));
}

// Tab reaches every kind of value as a field to type into: the number of a
// drag or a slider, a colour's text after its swatch.
TEST(QuillaryDocumentView, TabTypesIntoEveryKindOfValue) {
    View v("n 1\nc #112233\ns 5\n", "n number\nc color\ns slider 0 10\n");
    v.h.click(v.own_key(0));
    for (const char* typed : {"7", "", "#445566", "", "3"}) {
        v.h.key(Key::Tab);
        v.h.type(typed);
    }
    v.h.key(Key::Tab);
    v.h.frames(2);
    EXPECT_EQ(v.doc.to_string(), "n 7\nc #445566\ns 3\n");
    EXPECT_FALSE(toolkit::wants_keyboard_input()) << "past the last field";
}

} // namespace
} // namespace quillary
