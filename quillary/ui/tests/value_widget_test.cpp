#include "quillary/value.hpp"

#include "testsupport/temp_dir.hpp"
#include "toolkit/harness.hpp"
#include "toolkit/text_edit.hpp"
#include "toolkit/pictures.hpp"

#include <imgui_internal.h>
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>
#include <linecomb/path_utf8.hpp>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillary {
namespace {

using toolkit::Harness;
using toolkit::Key;
using toolkit::Modifiers;

// One entry row as the document view drives it: a fresh copy of the stored
// value every frame, stored again only when the widget reports a change.
struct Row {
    std::string stored;
    ValueType type;
    std::optional<std::filesystem::path> base;

    int changes = 0;
    int silent_edits = 0; // frames that changed the copy without saying so
    ImVec2 start;         // where the widget began drawing
    float frame_height = 0;
    float font_size = 0;

    void draw() {
        start = ImGui::GetCursorScreenPos();
        frame_height = ImGui::GetFrameHeight();
        font_size = ImGui::GetFontSize();
        std::string copy = stored;
        if (value_widget(copy, type, base)) {
            ++changes;
            stored = copy;
        } else if (copy != stored) {
            ++silent_edits;
        }
        toolkit::mark("last");
    }
    // The centre of the widget's first part (number field, slider, swatch).
    ImVec2 first_part() const { return {start.x + frame_height / 2, start.y + frame_height / 2}; }
};

struct RowHarness {
    Row row;
    Harness h;
    explicit RowHarness(std::string value, ValueType type, std::optional<std::filesystem::path> base = {})
        : h([this] { row.draw(); }) {
        row.stored = std::move(value);
        row.type = type;
        row.base = std::move(base);
        h.frame();
    }
    ~RowHarness() { EXPECT_EQ(row.silent_edits, 0) << "the widget changed the text without reporting it"; }

    void type_into_number(std::string_view text, Modifiers activate) {
        if (activate.any())
            h.click(row.first_part(), activate);
        else
            h.double_click(row.first_part());
        h.type(text);
        h.key(Key::Enter);
    }
};

TEST(QuillaryNumberWidget, TypedNumbersAreWrittenRoundedToThreePlaces) {
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"2.34567", "2.346"}, {"3", "3"},       {"-2.5", "-2.5"}, {"1e3", "1000"},
        {"0.0005", "0.001"},  {"-0.0004", "0"}, {"12.50", "12.5"},
    };
    for (const Case& c : cases) {
        RowHarness r("1", ValueType::number());
        r.type_into_number(c.typed, {});
        EXPECT_EQ(r.row.stored, c.written) << c.typed;
        EXPECT_GT(r.row.changes, 0) << c.typed;
    }
}

TEST(QuillaryNumberWidget, ANumberBeyondTheDoubleRangeIsNeverWritten) {
    // Pasted whole, it arrives in one frame: nothing changes.
    {
        RowHarness r("7", ValueType::number());
        r.h.set_pace(toolkit::Pace::Machine);
        r.type_into_number("1e999", {});
        EXPECT_EQ(r.row.stored, "7");
        EXPECT_EQ(r.row.changes, 0);
    }
    // Typed, the field takes each number on the way ("1e99" is one) but never
    // the one that overflows.
    {
        RowHarness r("7", ValueType::number());
        r.type_into_number("1e999", {});
        EXPECT_EQ(r.row.stored, std::string("1") + std::string(99, '0'));
    }
}

TEST(QuillaryNumberWidget, ValuesThatAreNoNumberStayUntilTheUserDrags) {
    for (const char* value : {"abc", " 2 ", "", "1 2", "\u00a02.5\u2003"}) {
        RowHarness r(value, ValueType::number());
        r.h.move_to(r.row.first_part());
        r.h.frames(5);
        EXPECT_EQ(r.row.stored, value) << "untouched while only looked at";
        EXPECT_EQ(r.row.changes, 0);
    }
    // Dragging 30 points at 0.1 per point from the value read.
    struct Case {
        const char* value;
        const char* dragged;
    };
    for (const Case c : {Case{"abc", "abc"}, Case{" 2 ", "5"}, Case{"\u00a02.5\u2003", "5.5"}}) {
        RowHarness r(c.value, ValueType::number());
        const ImVec2 from = r.row.first_part();
        r.h.drag(from, {from.x + 30, from.y});
        EXPECT_EQ(r.row.stored, c.dragged) << c.value << ": a value that is no number is no number to drag";
    }
}

// A value that is no number shows as it stands, marked, and is edited as
// text; once it reads as a number and its field lets go, it is one again.
TEST(QuillaryNumberWidget, ValuesThatAreNoNumberAreEditedAsText) {
    for (const ValueType& type : {ValueType::number(), ValueType::slider(0, 100)}) {
        RowHarness r("12px", type);
        r.h.click(r.row.first_part());
        ASSERT_TRUE(toolkit::wants_keyboard_input()) << "a text field";
        r.h.key(Key::End);
        r.h.key(Key::Backspace);
        r.h.key(Key::Backspace);
        EXPECT_EQ(r.row.stored, "12");
        EXPECT_TRUE(toolkit::wants_keyboard_input()) << "the field keeps the keyboard while typed into";
        r.h.key(Key::Enter);
        r.h.frames(2);
        const ImVec2 from = r.row.first_part();
        r.h.drag(from, {from.x + 30, from.y});
        EXPECT_NE(r.row.stored, "12") << "a number again: the drag moves it";
        EXPECT_NO_THROW((void)std::stod(r.row.stored)) << r.row.stored;
    }
}

// A drag moves a number by steps that suit its size, and a whole number
// stays whole.
TEST(QuillaryNumberWidget, DragsSuitTheNumbersSize) {
    RowHarness big("1280", ValueType::number());
    const ImVec2 from = big.row.first_part();
    big.h.drag(from, {from.x + 76, from.y}, 12);
    const double dragged = std::stod(big.row.stored);
    EXPECT_GT(dragged, 1280.0 + 76.0) << "more than one per point";
    EXPECT_EQ(big.row.stored.find('.'), std::string::npos) << big.row.stored;

    RowHarness small("2", ValueType::number());
    small.h.drag(small.row.first_part(), {small.row.first_part().x + 25, small.row.first_part().y}, 12);
    EXPECT_EQ(small.row.stored, "4") << "a tenth per point, in whole steps";
}

TEST(QuillaryNumberWidget, DraggingDownToZeroWritesZero) {
    // 0.3 less three points at 0.1 ends a hair below zero.
    RowHarness r("0.3", ValueType::number());
    const ImVec2 from = r.row.first_part();
    r.h.drag(from, {from.x - 3, from.y}, 1);
    EXPECT_EQ(r.row.stored, "0");
}

TEST(QuillarySliderWidget, TypedPositionIsWrittenShort) {
    RowHarness r("0.5", ValueType::slider(0, 1));
    r.type_into_number("0.1", Modifiers::Ctrl());
    EXPECT_EQ(r.row.stored, "0.1") << "not the digits of 0.1f widened to a double";
}

TEST(QuillarySliderWidget, DraggedPositionsStayInRangeWithThreePlacesAtMost) {
    RowHarness r("1", ValueType::slider(-2, 7));
    r.h.frames(3);
    EXPECT_EQ(r.row.stored, "1");
    const ImVec2 from = r.row.first_part();
    for (float dx : {37.0f, 61.0f, 113.0f}) {
        r.h.drag(from, {from.x + dx, from.y});
        const double value = std::stod(r.row.stored);
        EXPECT_GE(value, -2.0);
        EXPECT_LE(value, 7.0);
        EXPECT_EQ(std::round(value * 1000) / 1000, value) << r.row.stored;
        const auto point = r.row.stored.find('.');
        if (point != std::string::npos) {
            EXPECT_LE(r.row.stored.size() - point - 1, 3u) << r.row.stored;
        }
    }
}

TEST(QuillarySliderWidget, BoundsAreUsedAsWritten) {
    // Minimum above maximum: the left end is the minimum.
    RowHarness reversed("50", ValueType::slider(100, 0));
    reversed.h.click({reversed.row.start.x + 1, reversed.row.first_part().y});
    EXPECT_EQ(reversed.row.stored, "100");

    // Bounds near the ends of the float range draw and move like any other.
    RowHarness huge("0", ValueType::slider(-3e38f, 3e38f));
    huge.h.click({huge.row.start.x + 1, huge.row.first_part().y});
    EXPECT_EQ(huge.row.changes, 1);
    EXPECT_LT(std::stod(huge.row.stored), -1e38);
}

// Where the parts of the open colour picker are (ImGui lays it out from the
// popup's corner: saturation-value square, hue bar, alpha bar when offered).
struct Picker {
    ImVec2 origin;
    float width = 0;
    float bar = 0;
    float spacing = 0;

    float square(bool alpha) const { return width - (alpha ? 2 : 1) * (bar + spacing); }
    ImVec2 square_top_left() const { return origin; }
    ImVec2 square_bottom_left(bool alpha) const { return {origin.x, origin.y + square(alpha) - 1}; }
    // The bottom of the rightmost bar: the alpha bar when the picker has one, else the hue bar.
    ImVec2 last_bar_bottom(bool alpha) const {
        return {origin.x + width - bar / 2, origin.y + square(alpha) - 1};
    }
};

std::optional<Picker> open_picker(Harness& h, const Row& row) {
    h.context().make_current();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window) return std::nullopt;
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    Picker p;
    p.origin = {popup->Pos.x + g.Style.WindowPadding.x, popup->Pos.y + g.Style.WindowPadding.y};
    p.bar = row.frame_height;
    p.width = row.frame_height * 12;
    p.spacing = g.Style.ItemInnerSpacing.x;
    return p;
}

enum class Pick { White, Black, LastBarBottom };

std::string pick(std::string value, Pick where, bool alpha = false) {
    RowHarness r(std::move(value), ValueType::color());
    r.h.click(r.row.first_part());
    r.h.frames(2);
    const auto picker = open_picker(r.h, r.row);
    if (!picker) {
        ADD_FAILURE() << "the swatch opened no picker";
        return r.row.stored;
    }
    switch (where) {
    case Pick::White: r.h.click(picker->square_top_left()); break;
    case Pick::Black: r.h.click(picker->square_bottom_left(alpha)); break;
    case Pick::LastBarBottom: r.h.click(picker->last_bar_bottom(alpha)); break;
    }
    r.h.key(Key::Escape);
    return r.row.stored;
}

TEST(QuillaryColorWidget, APickIsWrittenInTheFormTheValueHad) {
    struct Case {
        const char* value;
        Pick pick;
        const char* written;
    };
    const Case cases[] = {
        {"#F80", Pick::White, "#FFF"},
        {"#F80", Pick::Black, "#000"},
        {"#ff8800", Pick::White, "#ffffff"},
        {"ff880080", Pick::White, "ffffff80"}, // alpha as read
        {"red", Pick::White, "#fff"}, // a name: digits after a "#"
        {"white", Pick::Black, "#000000"},
        {"1 0.5 0", Pick::White, "1 1 1"},
        {"rgb 10 20 30", Pick::White, "255 255 255"},
        {"  #abc  ", Pick::Black, "#000"},
    };
    for (const Case& c : cases) EXPECT_EQ(pick(c.value, c.pick), c.written) << c.value;
}

TEST(QuillaryColorWidget, AlphaIsOfferedOnlyForFourAndEightDigits) {
    // The rightmost bar of the picker is the alpha bar: its bottom is transparent.
    EXPECT_EQ(pick("f808", Pick::LastBarBottom, true), "f800");
    EXPECT_EQ(pick("#FF880080", Pick::LastBarBottom, true), "#FF880000");
    EXPECT_EQ(pick("blue", Pick::LastBarBottom, true), "#00f0");
    // Elsewhere it is the hue bar, whose bottom is red again.
    EXPECT_EQ(pick("#F80", Pick::LastBarBottom, false), "#F00");
    EXPECT_EQ(pick("ff8800", Pick::LastBarBottom, false), "ff0000");
    EXPECT_EQ(pick("1 0.5 0", Pick::LastBarBottom, false), "1 0 0");
}

TEST(QuillaryColorWidget, TextThatIsNoColourGetsOnlyTheTextField) {
    RowHarness none("not a colour", ValueType::color());
    EXPECT_EQ(none.h.top_left("last").x, none.row.start.x) << "no swatch before the field";
    EXPECT_EQ(none.h.rect("last").width(), value_layout::color_text_width);
    none.h.click(none.row.first_part());
    none.h.frames(2);
    EXPECT_FALSE(open_picker(none.h, none.row)) << "a click on the field opens no picker";
    EXPECT_EQ(none.row.stored, "not a colour");

    // Typing a colour brings the swatch.
    none.h.key(Key::A, Modifiers::Ctrl());
    none.h.type("#123");
    none.h.key(Key::Enter);
    EXPECT_EQ(none.row.stored, "#123");
    EXPECT_GT(none.h.top_left("last").x, none.row.start.x + none.row.frame_height - 1);
}

void write_png(const std::filesystem::path& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 90);
    ASSERT_NE(stbi_write_png(linecomb::utf8_of(path).c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

// Pictures are decoded beside the frames: runs frames until none is left to
// decode, as a window keeps drawing while one loads.
void frames_until_pictures_shown(toolkit::Harness& h) {
    h.frame();
    for (int frame = 0; frame < 5000; ++frame) {
        const toolkit::Pictures* pictures = h.context().pictures();
        if (pictures == nullptr || !pictures->loading()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h.frame();
    }
    ADD_FAILURE() << "pictures never finished loading";
}

TEST(QuillaryPathWidget, PreviewOnlyWithABaseDirectoryAndAnExistingFile) {
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    write_png(dir / "pic.png", 200, 100);
    write_png(elsewhere / "far.png", 20, 10);
    write_png(dir / "100%41.png", 30, 30);
    testsupport::write_file(dir / "notes.txt", "not a picture");
    std::filesystem::create_directory(dir / "sub");

    struct Case {
        std::string value;
        bool with_base;
        bool preview;
        int uploads;
    };
    const Case cases[] = {
        {"pic.png", true, true, 1},
        {"pic.png", false, false, 0},
        {(elsewhere / "far.png").string(), true, true, 1},
        {(elsewhere / "far.png").string(), false, false, 0},
        {"100%41.png", true, true, 1},
        {"missing.png", true, false, 0},
        {"", true, false, 0},
        {"sub", true, false, 0},
        {" pic.png", true, false, 0}, // not trimmed
        {"notes.txt", true, true, 0}, // the toolkit's placeholder
    };
    for (const Case& c : cases) {
        RowHarness r(c.value, ValueType::path(), c.with_base ? std::optional(dir.path()) : std::nullopt);
        toolkit::install_image_loaders(r.h.context());
        frames_until_pictures_shown(r.h);
        const toolkit::Rect last = r.h.rect("last");
        const bool shown = last.min.x > r.row.start.x + value_layout::path_width - 1;
        EXPECT_EQ(shown, c.preview) << c.value;
        EXPECT_EQ(r.h.textures().uploads(), c.uploads) << c.value;
        EXPECT_LE(last.height(), value_layout::preview_height) << c.value;
        EXPECT_EQ(r.row.stored, c.value);
    }
}

TEST(QuillaryPathWidget, PreviewKeepsTheAspectAtMostFortyEightHigh) {
    testsupport::TempDir dir;
    write_png(dir / "wide.png", 200, 100);
    write_png(dir / "small.png", 16, 8);
    RowHarness r("wide.png", ValueType::path(), dir.path());
    toolkit::install_image_loaders(r.h.context());
    frames_until_pictures_shown(r.h);
    EXPECT_EQ(r.h.rect("last").width(), 96.0f);
    EXPECT_EQ(r.h.rect("last").height(), 48.0f);

    // Typing changes the preview once the new file is decoded.
    r.h.click({r.row.start.x + 20, r.row.first_part().y});
    r.h.key(Key::A, Modifiers::Ctrl());
    r.h.type("small.png");
    EXPECT_EQ(r.row.stored, "small.png");
    frames_until_pictures_shown(r.h);
    EXPECT_EQ(r.h.rect("last").width(), 16.0f) << "small pictures are not enlarged";
    EXPECT_EQ(r.h.rect("last").height(), 8.0f);
}

// Rows are drawn every frame; the file system is asked about a path at most
// once a second, so files appear and change in the preview within a second.
TEST(QuillaryPathWidget, PreviewFollowsTheFileWithinASecond) {
    testsupport::TempDir dir;
    RowHarness r("later.png", ValueType::path(), dir.path());
    toolkit::install_image_loaders(r.h.context());
    r.h.frame();
    const auto shown = [&] { return r.h.rect("last").min.x > r.row.start.x + value_layout::path_width - 1; };
    ASSERT_FALSE(shown());

    write_png(dir / "later.png", 20, 10);
    r.h.frame();
    EXPECT_FALSE(shown()) << "not asked again yet";
    r.h.advance(1.0);
    frames_until_pictures_shown(r.h);
    ASSERT_TRUE(shown());
    EXPECT_EQ(r.h.rect("last").width(), 20.0f);

    write_png(dir / "later.png", 40, 10);
    r.h.advance(1.0);
    frames_until_pictures_shown(r.h);
    EXPECT_EQ(r.h.rect("last").width(), 40.0f) << "a changed picture is decoded again";
    EXPECT_EQ(r.h.textures().uploads(), 2);
    EXPECT_EQ(r.h.textures().live(), 1);
}

TEST(QuillaryPathPreview, JoinsToTheBaseDirectory) {
    testsupport::TempDir dir;
    write_png(dir / "a.png", 2, 2);
    EXPECT_EQ(path_preview_file("a.png", dir.path()), dir / "a.png");
    EXPECT_EQ(path_preview_file((dir / "a.png").string(), std::filesystem::path("/nowhere")), dir / "a.png");
    EXPECT_EQ(path_preview_file("a.png", std::nullopt), std::nullopt);
    EXPECT_EQ(path_preview_file(std::string("a.png\0x", 7), dir.path()), std::nullopt);
    EXPECT_EQ(path_preview_file(".", dir.path()), std::nullopt);
}

TEST(QuillaryPathPreview, FileAddressesNameTheFileItself) {
    for (const char* name : {"/p/cat.png", "/p/my cat.png", "/p/100%.png", "/p/a%20b.png", "/p/%41.png"}) {
        const std::string address = file_address(name);
        EXPECT_EQ(address.rfind("file:///", 0), 0u) << address;
        // On Windows the path is on the current drive.
        EXPECT_EQ(toolkit::path_from_file_address(address), std::filesystem::absolute(name)) << address;
    }
    const std::string relative = file_address("rel/x.png");
    EXPECT_EQ(toolkit::path_from_file_address(relative), std::filesystem::current_path() / "rel/x.png");
}

// Text fields take the width the window leaves them (a path's leaves room
// for its picture), never less than their least width.
TEST(QuillaryTextWidgets, TextIsEditedDirectlyInFieldsOfTheirWidths) {
    struct Case {
        ValueType type;
        bool grows;
        float width;
    };
    for (const Case& c : {Case{ValueType::text(), true, value_layout::text_width},
                          Case{ValueType::multiline(), true, value_layout::text_width},
                          Case{ValueType::path(), false, value_layout::path_width}}) {
        RowHarness r("ab", c.type);
        const toolkit::Rect field = r.h.rect("last");
        if (c.grows) {
            const float right = ImGui::GetMainViewport()->Size.x;
            EXPECT_GT(field.width(), c.width);
            EXPECT_NEAR(field.max.x, right - value_layout::text_room, ImGui::GetStyle().WindowPadding.x + 1.0f);
        } else {
            EXPECT_EQ(field.width(), c.width);
        }
        r.h.click(r.h.center("last"));
        r.h.key(Key::End);
        r.h.type(" cd");
        EXPECT_EQ(r.row.stored, "ab cd");
        EXPECT_GT(r.row.changes, 0);
    }
}

TEST(QuillaryTextWidgets, MultilineIsFourRowsHighAndTakesNewLines) {
    RowHarness r("one", ValueType::multiline());
    const float padding = r.row.frame_height - r.row.font_size;
    EXPECT_FLOAT_EQ(r.h.rect("last").height(), 4 * r.row.font_size + padding);
    r.h.click(r.h.center("last"));
    r.h.key(Key::End);
    r.h.key(Key::Enter);
    r.h.type("two");
    EXPECT_EQ(r.row.stored, "one\ntwo");
}

} // namespace
} // namespace quillary
