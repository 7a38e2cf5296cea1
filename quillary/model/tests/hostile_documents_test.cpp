// Hostile documents opened, edited and saved through the editor's own state
// (EditorApp and Tab, everything but the drawing): open by path, apply edit
// commands, commit as a frame does, undo and redo, save with a backup.
// Nothing may crash, and nothing may be lost: the saved file reads back as
// the edited document, the backup holds the file as it was, and a file that
// is no text opens empty and is not written over unless the user edits it.

#include "hostile_documents.hpp"
#include "read_all.hpp"
#include "quillary/document.hpp"
#include "quillary/editor_app.hpp"
#include "stowhold/backup.hpp"
#include "stowhold/lifecycle.hpp"
#include "linecomb/path_utf8.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
namespace fs = std::filesystem;
using quillary::Command;
using quillary::Document;
using quillary::EditorApp;
using quillary::Section;
using quillary::Tab;
using quillary::testing::read_all;

// Large files: read in one piece, not a character at a time.
std::string read_file(const fs::path& path) {
    auto bytes = stowhold::read_whole_file(path);
    return bytes ? std::move(bytes).value() : std::string();
}
namespace command = quillary::command;

class QuillaryHostileDocuments : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{testsupport::kDataHomeVariable, linecomb::utf8_of(dir / "data")};
    fs::path file = dir / "hostile.txt";

    // One edit command as the view returns it, then the frame's commit.
    static void apply(EditorApp& app, const Command& c) {
        app.apply({c});
        app.commit();
    }

    // Saves as Ctrl+S does and checks that nothing was lost: the file reads
    // back as the document, and the backup holds what the file held before.
    void save_and_check(EditorApp& app, const std::string& before) {
        const Tab& tab = app.tab(0);
        app.save();
        EXPECT_FALSE(tab.is_modified()) << "the save failed";
        const std::string after = read_file(file);
        EXPECT_TRUE(after == tab.text()) << "the file is not the document's text";
        auto reread = Document::load(after);
        ASSERT_TRUE(reread);
        EXPECT_TRUE(*reread == tab.document()) << "the saved file reads back differently";
        EXPECT_TRUE(read_file(stowhold::backup_path(file, 1)) == before) << "the backup is not the old file";
        fs::path temp = file;
        temp += ".new";
        EXPECT_FALSE(fs::exists(temp));
    }
};

TEST_F(QuillaryHostileDocuments, FiveThousandNestedLevels) {
    const std::string text = hostile::nested(5000);
    testsupport::write_file(file, text);
    EditorApp app({file});
    ASSERT_TRUE(read_all(app));
    const Tab& tab = app.tab(0);
    ASSERT_TRUE(tab.text() == text);

    const arbolet::NodePath innermost(5000, 0);
    apply(app, command::AddEntry{innermost});
    apply(app, command::SetValue{innermost, 1, "deep down"});
    apply(app, command::RenameSection{arbolet::NodePath(2500, 0), "renamed halfway"});
    EXPECT_TRUE(tab.is_modified());
    app.undo();
    app.redo();
    Document copy = tab.document();
    ASSERT_NE(copy.section_at_mut(innermost), nullptr);
    EXPECT_EQ(copy.section_at_mut(innermost)->entries[1].value(), "deep down");

    save_and_check(app, text);
    // Moving the whole chain under a new top-level section deepens every level
    // by one.
    apply(app, command::InsertSection{{}, 0});
    apply(app, command::MoveSection{{1}, {0}, 0});
    const std::string before = read_file(file);
    save_and_check(app, before);
}

TEST_F(QuillaryHostileDocuments, HundredMegabytes) {
    const std::string text = hostile::large(100u << 20);
    testsupport::write_file(file, text);
    EditorApp app({file});
    ASSERT_TRUE(read_all(app));
    const Tab& tab = app.tab(0);
    ASSERT_TRUE(tab.text() == text);
    const std::size_t middle = tab.document().sections.size() / 2;
    apply(app, command::SetValue{{middle}, 3, "edited"});
    save_and_check(app, text);
}

TEST_F(QuillaryHostileDocuments, LineOfTenMegabytes) {
    const std::string text = hostile::long_line(10u << 20);
    testsupport::write_file(file, text);
    EditorApp app({file});
    ASSERT_TRUE(read_all(app));
    const Tab& tab = app.tab(0);
    ASSERT_EQ(tab.document().sections.size(), 1u);
    const std::string value(tab.document().sections[0].entries[0].value());
    EXPECT_EQ(value.size(), 10u << 20);
    apply(app, command::SetValue{{0}, 0, value + " and more"});
    save_and_check(app, text);
}

TEST_F(QuillaryHostileDocuments, MillionOneCharacterEntries) {
    const std::string text = hostile::tiny_entries(1000000);
    testsupport::write_file(file, text);
    EditorApp app({file});
    ASSERT_TRUE(read_all(app));
    const Tab& tab = app.tab(0);
    ASSERT_EQ(tab.document().entries.size(), 1000000u);
    apply(app, command::RemoveEntry{{}, 500000});
    apply(app, command::AddEntry{{}});
    apply(app, command::SetKey{{}, 0, "first"});
    save_and_check(app, text);
}

// Every other header is dropped with a warning: opening lists the first
// hundred and counts the rest in one line, and the headers kept are all there.
TEST_F(QuillaryHostileDocuments, MillionHeadersThatSkipALevel) {
    const std::string text = hostile::skipping_headers(1000000);
    testsupport::write_file(file, text);
    testing::internal::CaptureStderr();
    EditorApp app({file});
    ASSERT_TRUE(read_all(app));
    const std::string err = testing::internal::GetCapturedStderr();
    const Tab& tab = app.tab(0);

    std::string listed;
    for (int i = 0; i < 100; ++i) listed += "Warning: subheader without header in line: ### b\n";
    EXPECT_TRUE(err == listed + "Warning: 999900 more subheaders without header were dropped\n")
        << err.substr(0, 200) << " ... " << err.size() << " bytes";
    ASSERT_EQ(tab.document().sections.size(), 1000000u);
    EXPECT_TRUE(tab.document().sections.back() == Section("a"));

    apply(app, command::AddEntry{{999999}});
    save_and_check(app, text);
}

// No UTF-8 text: the tab opens empty under the file's name; saving without
// an edit leaves the file alone, and after an edit the backup keeps it.
TEST_F(QuillaryHostileDocuments, FileThatIsNoText) {
    const std::string bytes = hostile::not_text(1u << 20);
    testsupport::write_file(file, bytes);
    EditorApp app({file});
    ASSERT_TRUE(read_all(app));
    const Tab& tab = app.tab(0);
    EXPECT_TRUE(tab.document() == Document{});
    EXPECT_TRUE(tab.unreadable_from_the_start());
    app.save();
    EXPECT_TRUE(read_file(file) == bytes) << "an unedited save wrote over the file";

    apply(app, command::AddEntry{{}});
    app.save();
    EXPECT_TRUE(read_file(file) == bytes) << "an edited save wrote over a file it could not read";
    EXPECT_TRUE(tab.failure());
    app.resolve_conflict(quillary::ConflictChoice::Overwrite);
    ASSERT_TRUE(app.pending()) << "overwriting is asked about first";
    app.answer(quillary::ConfirmAnswer::Overwrite);
    save_and_check(app, bytes);
}

// NUL bytes are valid UTF-8: such a file opens as text and keeps them.
TEST_F(QuillaryHostileDocuments, TextWithNulBytes) {
    const std::string text("key a\0b\n# sec\0tion\n\n\0 x\n", 24);
    testsupport::write_file(file, text);
    EditorApp app({file});
    ASSERT_TRUE(read_all(app));
    const Tab& tab = app.tab(0);
    EXPECT_TRUE(tab.text() == text);
    apply(app, command::AddEntry{{0}});
    save_and_check(app, text);
    EXPECT_NE(read_file(file).find(std::string("a\0b", 3)), std::string::npos);
}

} // namespace
