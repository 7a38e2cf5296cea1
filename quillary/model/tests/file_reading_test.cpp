// Large files are read on a thread of their own while their tab shows how
// far it has got; the tab takes nothing meanwhile and becomes the file's tab
// once the document is there.
#include "quillary/editor_app.hpp"
#include "quillary/file_reading.hpp"

#include "read_all.hpp"

#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace quillary;
using quillary::testing::read_all;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;
namespace fs = std::filesystem;

// A text past the size read in the background.
std::string large_text(const std::string& tag = "v") {
    std::string text = "top " + tag + "\n";
    for (int s = 0; text.size() < read_in_background_from + 4096; ++s) {
        text += "# Section " + std::to_string(s) + "\n\n";
        for (int e = 0; e < 20; ++e) text += "key_" + std::to_string(e) + " " + tag + std::to_string(s) + "\n";
    }
    return text;
}

TEST(QuillaryFileReading, ALargeFileShowsItsNameTakesNothingUntilReadThenIsTheFilesTab) {
    TempDir dir;
    const std::string text = large_text();
    write_file(dir / "big.txt", text);
    EditorApp app({dir / "big.txt"});
    ASSERT_TRUE(app.tab(0).is_reading());
    const TabId id = app.tab(0).id();
    EXPECT_EQ(app.tab(0).title(), "big.txt");
    EXPECT_EQ(app.title("app"), "big.txt \xE2\x80\x94 app");
    // Every action meets a tab that is not there yet.
    app.apply({command::SetValue{{}, 0, "typed early"}});
    app.commit();
    app.save();
    app.reload();
    app.undo();
    EXPECT_FALSE(app.is_modified());
    // Opening it again shows the tab reading it.
    app.open(dir / "big.txt");
    EXPECT_EQ(app.tab_count(), 1u);

    const auto replacements = app.replacements();
    ASSERT_TRUE(read_all(app));
    EXPECT_GT(app.replacements(), replacements) << "the document shown was replaced";
    EXPECT_EQ(app.tab(0).id(), id);
    EXPECT_EQ(app.tab(0).reading_progress(), 1.0f);
    EXPECT_FALSE(app.is_modified());
    EXPECT_EQ(app.tab(0).document(), Document::from_string(text));
    EXPECT_EQ(read_file(dir / "big.txt"), text) << "reading wrote nothing";

    app.apply({command::SetValue{{}, 0, "typed"}});
    app.commit();
    app.save();
    EXPECT_EQ(read_file(dir / "big.txt"), "top typed\n" + text.substr(text.find('\n') + 1));
}

// Changed after it was read and before its tab had the document (and with
// it the watcher): the change is still noticed, not taken as what was read.
TEST(QuillaryFileReading, AChangeWhileTheDocumentWasBeingMadeIsNoticed) {
    TempDir dir;
    write_file(dir / "big.txt", large_text("old"));
    EditorApp app({dir / "big.txt"});
    while (!app.tab(0).reading_progress() || app.tab(0).reading_progress() < 1.0f)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    write_file(dir / "big.txt", large_text("new"));
    ASSERT_TRUE(read_all(app));
    ASSERT_EQ(app.tab(0).document(), Document::from_string(large_text("old")));
    for (int i = 0; i < 400 && !(app.tab(0).document() == Document::from_string(large_text("new"))); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        app.follow_outside_changes();
    }
    EXPECT_EQ(app.tab(0).document(), Document::from_string(large_text("new")));
}

TEST(QuillaryFileReading, TwoTabsOnOneLargeFileShareWhatTheyRead) {
    TempDir dir;
    write_file(dir / "big.txt", large_text());
    EditorApp app({dir / "big.txt", dir.path() / "." / "big.txt"});
    ASSERT_TRUE(read_all(app));
    EXPECT_EQ(app.tab(0).document().sections.identity(), app.tab(1).document().sections.identity());
    app.select(0);
    app.apply({command::SetValue{{}, 0, "first"}});
    app.commit();
    app.follow_outside_changes();
    EXPECT_EQ(app.tab(1).document().entries[0].value(), "first") << "one record, as for any file";
}

TEST(QuillaryFileReading, ALargeFileThatIsNotTextOpensWithTheUnreadableNotice) {
    TempDir dir;
    std::string bytes = large_text();
    bytes[bytes.size() / 2] = '\xFF';
    write_file(dir / "big.txt", bytes);
    EditorApp app({dir / "big.txt"});
    ASSERT_TRUE(read_all(app));
    EXPECT_TRUE(app.tab(0).unreadable_from_the_start());
    EXPECT_NE(app.tab(0).unreadable_cause().find("not UTF-8"), std::string::npos);
    app.save();
    EXPECT_EQ(read_file(dir / "big.txt"), bytes) << "the empty document shown is not written over the file";
}

TEST(QuillaryFileReading, CancellingOrClosingStopsTheReading) {
    TempDir dir;
    write_file(dir / "a.txt", large_text("a"));
    write_file(dir / "b.txt", large_text("b"));
    {
        // The only tab gives way to an untitled one.
        EditorApp app({dir / "a.txt"});
        app.cancel_reading();
        ASSERT_EQ(app.tab_count(), 1u);
        EXPECT_FALSE(app.tab(0).path());
        EXPECT_FALSE(app.any_reading());
    }
    {
        EditorApp app({dir / "a.txt", dir / "b.txt"});
        app.select(0);
        app.close_active();
        ASSERT_EQ(app.tab_count(), 1u);
        EXPECT_EQ(app.tab(0).title(), "b.txt");
        // Quitting while the other is read.
        app.quit();
        EXPECT_TRUE(app.take_quit());
    }
    // Gone with the app, while still reading: nothing waits for it.
    { EditorApp app({dir / "a.txt", dir / "b.txt"}); }
    EXPECT_EQ(read_file(dir / "a.txt"), large_text("a"));
}

TEST(QuillaryFileReading, ALargeFileIsReloadedOnAThreadOfItsOwn) {
    TempDir dir;
    write_file(dir / "big.txt", large_text("old"));
    EditorApp app({dir / "big.txt"});
    ASSERT_TRUE(read_all(app));
    app.apply({command::SetValue{{}, 0, "mine"}});
    app.commit();
    write_file(dir / "big.txt", large_text("new"));

    // Edits thrown away for the file's text: they count no more while it is
    // read, and nothing is taken meanwhile.
    app.reload();
    app.answer(ConfirmAnswer::Discard);
    ASSERT_TRUE(app.tab(0).is_reading_again());
    EXPECT_FALSE(app.is_modified());
    app.apply({command::SetValue{{}, 0, "typed while reading"}});
    app.commit();
    ASSERT_TRUE(read_all(app));
    EXPECT_EQ(app.tab(0).document(), Document::from_string(large_text("new")));
    EXPECT_FALSE(app.is_modified());
    EXPECT_FALSE(app.tab(0).conflict());
    EXPECT_FALSE(app.tab(0).failure());

    // Stopped: the tab keeps what it showed.
    app.reload();
    ASSERT_TRUE(app.tab(0).is_reading());
    app.cancel_reading();
    EXPECT_FALSE(app.any_reading());
    EXPECT_EQ(app.tab_count(), 1u);
    EXPECT_EQ(app.tab(0).document(), Document::from_string(large_text("new")));

    // A file that is no longer text: the reload fails and says why.
    std::string bytes = large_text("new");
    bytes[100] = '\xFF';
    write_file(dir / "big.txt", bytes);
    app.reload();
    ASSERT_TRUE(read_all(app));
    ASSERT_TRUE(app.tab(0).failure());
    EXPECT_NE(app.tab(0).failure()->find("Could not reload big.txt"), std::string::npos);
    EXPECT_EQ(app.tab(0).document(), Document::from_string(large_text("new")));
}

TEST(QuillaryFileReading, ReadingCountsItsProgressAndStopsWhenCancelled) {
    const auto text = std::make_shared<const std::string>(large_text());
    Progress progress;
    EXPECT_EQ(progress.fraction(), 0.0f);
    const Document read = Document::from_text(text, &progress);
    EXPECT_EQ(progress.fraction(), 1.0f);
    EXPECT_EQ(read, Document::from_string(*text));

    Progress cancelled;
    cancelled.cancel();
    EXPECT_EQ(Document::from_text(text, &cancelled), Document{}) << "it stops at its first count";
    EXPECT_LT(cancelled.fraction(), 1.0f);
}

} // namespace
