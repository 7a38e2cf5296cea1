#include "quillary/editor_app.hpp"

#include "stowhold/backup.hpp"

#include "testsupport/scoped_current_dir.hpp"
#include "linecomb/path_utf8.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace quillary;
using testsupport::read_file;
using testsupport::ScopedCurrentDir;
using testsupport::TempDir;
using testsupport::write_file;
namespace fs = std::filesystem;

// Answers save dialogs from a list and records what they were asked.
struct FakeSaveDialog {
    struct Call {
        fs::path folder;
        std::string suggested;
    };
    std::vector<std::optional<fs::path>> answers;
    std::vector<Call> calls;

    SaveDialog hook() {
        return [this](const fs::path& folder, std::string_view suggested) -> std::optional<fs::path> {
            calls.push_back({folder, std::string(suggested)});
            if (answers.empty()) return std::nullopt;
            auto answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

// An edit of the active tab as the frame makes it: applied, then committed.
void edit(EditorApp& app, const Command& command) {
    app.apply({command});
    app.commit();
}

std::string text_of(const EditorApp& app, std::size_t i) { return app.tab(i).document().to_string(); }

// Follows outside changes until `done` holds (the watcher reports from its
// own thread).
bool follow_until(EditorApp& app, const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        app.follow_outside_changes();
    }
    return done();
}

TEST(QuillaryEditorApp, StartsWithOneUntitledTab) {
    EditorApp app({});
    ASSERT_EQ(app.tab_count(), 1u);
    EXPECT_EQ(app.title("quillary"), "untitled \u2014 quillary");
    EXPECT_FALSE(app.is_modified());
    EXPECT_FALSE(app.any_file());
}

// Untitled tabs go by numbers, each the lowest no other untitled tab goes
// by when it opens, and keep them; a tab saved under a name gives its up.
TEST(QuillaryEditorApp, UntitledTabsAreNumbered) {
    TempDir dir;
    FakeSaveDialog dialog;
    EditorApp app({}, dialog.hook());
    const auto titles = [&] {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < app.tab_count(); ++i) all.push_back(app.tab(i).title());
        return all;
    };
    app.new_tab();
    app.new_tab();
    EXPECT_EQ(titles(), (std::vector<std::string>{"untitled", "untitled 2", "untitled 3"}));
    app.select(1);
    app.close_active();
    app.new_tab();
    EXPECT_EQ(titles(), (std::vector<std::string>{"untitled", "untitled 3", "untitled 2"}));
    app.select(0);
    dialog.answers.push_back(dir / "named.txt");
    app.save_as();
    app.new_tab();
    EXPECT_EQ(titles(), (std::vector<std::string>{"named.txt", "untitled 3", "untitled 2", "untitled"}));
    EXPECT_EQ(app.title("quillary"), "untitled \u2014 quillary");
}

TEST(QuillaryEditorApp, TwoSpellingsOfOneFileShareOneRecord) {
    TempDir dir;
    write_file(dir / "a.txt", "# A\n\nk v\n");
    EditorApp app({dir / "a.txt", dir.path() / "sub" / ".." / "a.txt"});
    ASSERT_EQ(app.tab_count(), 2u);
    app.select(0);
    edit(app, command::SetValue{{0}, 0, "changed"});
    app.follow_outside_changes();
    EXPECT_EQ(text_of(app, 1), "# A\n\nk changed\n");
    EXPECT_EQ(app.title("quillary"), "*a.txt \u2014 quillary");
    // The other tab took the edited document as it is, not by reading its
    // text again: the two share it.
    EXPECT_EQ(app.tab(1).document().sections.identity(), app.tab(0).document().sections.identity());
}

// Typing into a tab alone on its file publishes nothing per keystroke, yet
// everything that comes to the file gets every keystroke: a second tab opened
// on it before the field is let go, the other tab while both are open, and a
// save without a commit.
TEST(QuillaryEditorApp, UncommittedTypingReachesASecondTabAndTheFile) {
    TempDir dir;
    testsupport::ScopedEnv data(testsupport::kDataHomeVariable, linecomb::utf8_of(dir / "data"));
    write_file(dir / "a.txt", "# A\n\nk v\n");
    EditorApp app({dir / "b.txt", dir / "a.txt"});
    app.select(1);
    app.apply({command::SetValue{{0}, 0, "v1"}});
    app.follow_outside_changes();
    app.apply({command::SetValue{{0}, 0, "v12"}});
    app.close_tab(0); // the typing tab moves to another place in the list
    app.open(dir.path() / "sub" / ".." / "a.txt");
    ASSERT_EQ(app.tab_count(), 2u);
    EXPECT_EQ(text_of(app, 1), "# A\n\nk v12\n");
    EXPECT_FALSE(app.tab(1).is_modified());

    app.select(0);
    app.apply({command::SetValue{{0}, 0, "v123"}});
    app.follow_outside_changes();
    EXPECT_EQ(text_of(app, 1), "# A\n\nk v123\n");

    app.close_tab(1);
    app.apply({command::SetValue{{0}, 0, "v1234"}});
    app.follow_outside_changes();
    app.save();
    EXPECT_EQ(read_file(dir / "a.txt"), "# A\n\nk v1234\n");
    EXPECT_FALSE(app.is_modified());
}

// A file that is there but is not text opens as an empty tab, whose save must
// not put nothing over the file: through every way in, and after an edit
// undone back to the empty document.
TEST(QuillaryEditorApp, UnreadFileIsNeverReplacedByTheEmptyDocument) {
    TempDir dir;
    const std::string bytes = "caf\xE9 latin-1\n";
    write_file(dir / "old.txt", bytes);
    EditorApp app({dir / "old.txt"});
    EXPECT_EQ(app.tab(0).title(), "old.txt");
    EXPECT_EQ(text_of(app, 0), "");
    app.save();
    app.save();
    EXPECT_EQ(read_file(dir / "old.txt"), bytes);

    // Opened again under another spelling: a second tab on the same record.
    fs::create_directories(dir / "sub");
    app.open(dir.path() / "sub" / ".." / "old.txt");
    ASSERT_EQ(app.tab_count(), 2u);
    app.save();
    EXPECT_EQ(read_file(dir / "old.txt"), bytes);

    // An edit undone back to the start is no edit.
    edit(app, command::AddEntry{{}});
    app.undo();
    app.save();
    EXPECT_EQ(read_file(dir / "old.txt"), bytes);

    // A real edit is written over the file only when the user confirms.
    edit(app, command::AddEntry{{}});
    app.save();
    EXPECT_EQ(read_file(dir / "old.txt"), bytes);
    app.resolve_conflict(ConflictChoice::Overwrite);
    ASSERT_EQ(app.pending(), Confirm(confirm::Overwrite{app.tab(1).id()}));
    app.answer(ConfirmAnswer::Overwrite);
    EXPECT_EQ(read_file(dir / "old.txt"), "key\n");
}

TEST(QuillaryEditorApp, MissingFileOpensEmptyAndSaveCreatesIt) {
    TempDir dir;
    EditorApp app({dir / "new.txt"});
    EXPECT_EQ(app.tab(0).title(), "new.txt");
    app.save();
    EXPECT_TRUE(fs::exists(dir / "new.txt"));
}

TEST(QuillaryEditorApp, NeverSavedTabAsksForAPathAndTakesOnTheNewFile) {
    TempDir dir;
    fs::create_directories(dir / "config" / "quillary");
    write_file(dir / "config" / "quillary" / "cfg.schema", "size number\n");
    testsupport::ScopedEnv config(testsupport::kConfigHomeVariable, linecomb::utf8_of(dir / "config"));
    ScopedCurrentDir cwd(dir.path());

    FakeSaveDialog dialog;
    dialog.answers.push_back(dir / "out.cfg");
    EditorApp app({}, dialog.hook());
    edit(app, command::AddEntry{{}});
    app.save();

    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(fs::weakly_canonical(dialog.calls[0].folder), fs::weakly_canonical(dir.path()));
    EXPECT_EQ(dialog.calls[0].suggested, "");
    const Tab& tab = app.tab(0);
    EXPECT_EQ(tab.title(), "out.cfg");
    EXPECT_FALSE(tab.is_modified());
    EXPECT_NE(tab.shared().document().watcher(), nullptr);
    EXPECT_EQ(tab.schema().value_type("size"), ValueType::number());
    EXPECT_EQ(read_file(dir / "out.cfg"), "key\n");
}

// The open dialog starts in the active tab's folder, or with no tab in the
// current one; finding that folder opens no tab of its own.
TEST(QuillaryEditorApp, OpenDialogStartsInTheActiveTabsFolder) {
    TempDir dir;
    fs::create_directories(dir / "sub");
    write_file(dir / "b.txt", "k b\n");
    ScopedCurrentDir cwd(dir.path());
    std::vector<fs::path> asked;
    const OpenDialog dialog = [&](const fs::path& folder) -> std::optional<fs::path> {
        asked.push_back(folder);
        return dir / "b.txt";
    };
    EditorApp app({dir / "sub" / "a.txt"}, {}, dialog);
    app.open_from_dialog();
    ASSERT_EQ(app.tab_count(), 2u);
    EXPECT_EQ(app.tab(1).title(), "b.txt");

    const TabId last = app.tab(1).id();
    app.close_tab(1);
    app.close_tab(0);
    ASSERT_EQ(app.active_tab(), nullptr);
    app.open_from_dialog();
    ASSERT_EQ(app.tab_count(), 1u);
    EXPECT_EQ(app.tab(0).id(), last + 1) << "a tab id was spent on the way";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(fs::weakly_canonical(asked[0]), fs::weakly_canonical(dir / "sub"));
    EXPECT_EQ(fs::weakly_canonical(asked[1]), fs::weakly_canonical(dir.path()));
}

// Two tabs on one file, and an edit whose text reads back differently (the
// other tab re-reads it into another shape): the edit stays the editing
// tab's own, is never handed back to it as someone else's, and reaches the
// file only by its save.
TEST(QuillaryEditorApp, TextsThatReadBackDifferentlyStayTheEditingTabsOwn) {
    const Command edits[] = {
        command::SetValue{{0}, 0, "a\n\nb"},
        command::SetKey{{0}, 0, "#k"},
        command::RenameSection{{0}, "  A  "},
    };
    for (const Command& change : edits) {
        TempDir dir;
        write_file(dir / "a.txt", "# A\nk v\n");
        EditorApp app({dir / "a.txt", dir / "a.txt"});
        ASSERT_EQ(app.tab_count(), 2u);
        app.select(0);
        edit(app, change);
        const std::string mine = text_of(app, 0);
        for (int frame = 0; frame < 5; ++frame) app.follow_outside_changes();
        EXPECT_FALSE(app.tab(0).changed_elsewhere()) << mine;
        EXPECT_EQ(text_of(app, 0), mine) << "the edit was replaced by another tab's reading of it";
        EXPECT_TRUE(app.is_modified()) << mine << ": an edit vanished without a save";
        EXPECT_EQ(read_file(dir / "a.txt"), "# A\nk v\n");

        app.save();
        ASSERT_TRUE(app.pending() && std::holds_alternative<confirm::ChangingRows>(*app.pending()))
            << "saved without asking: " << mine;
        app.answer(ConfirmAnswer::SaveAnyway);
        EXPECT_EQ(read_file(dir / "a.txt"), mine);
        for (int frame = 0; frame < 5; ++frame) app.follow_outside_changes();
        EXPECT_FALSE(app.tab(0).changed_elsewhere()) << mine;
        EXPECT_FALSE(app.tab(1).changed_elsewhere()) << mine;
        EXPECT_FALSE(app.is_modified()) << mine;
    }
}

TEST(QuillaryEditorApp, SaveWaitsForAConflictButSaveAsClearsIt) {
    TempDir dir;
    write_file(dir / "a.txt", "k 1\n");
    FakeSaveDialog dialog;
    dialog.answers.push_back(dir / "b.txt");
    EditorApp app({dir / "a.txt"}, dialog.hook());
    edit(app, command::SetValue{{}, 0, "mine"});
    write_file(dir / "a.txt", "k theirs\n");
    ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).conflict().has_value(); }));

    app.save();
    EXPECT_EQ(read_file(dir / "a.txt"), "k theirs\n");
    EXPECT_TRUE(app.tab(0).is_modified());

    app.save_as();
    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(dialog.calls[0].suggested, "a.txt");
    EXPECT_FALSE(app.tab(0).conflict());
    EXPECT_EQ(app.tab(0).title(), "b.txt");
    EXPECT_EQ(read_file(dir / "b.txt"), "k mine\n");
}

// Another program writes the file and the user saves before any frame has
// looked at the disk: the save shows the conflict instead of writing over it.
TEST(QuillaryEditorApp, ASaveRightAfterAnOutsideWriteShowsTheConflict) {
    TempDir dir;
    write_file(dir / "a.txt", "k 1\n");
    EditorApp app({dir / "a.txt"});
    edit(app, command::SetValue{{}, 0, "mine"});
    write_file(dir / "a.txt", "k theirs, longer\n");
    app.save();
    EXPECT_EQ(read_file(dir / "a.txt"), "k theirs, longer\n");
    EXPECT_TRUE(app.tab(0).conflict().has_value());
    EXPECT_TRUE(app.tab(0).is_modified());
    app.resolve_conflict(ConflictChoice::Overwrite);
    EXPECT_EQ(read_file(dir / "a.txt"), "k mine\n");
    EXPECT_FALSE(app.tab(0).is_modified());
}

// A clean tab whose file becomes unreadable keeps its text, says so, and
// saves over the file only when told to.
TEST(QuillaryEditorApp, AFileThatBecomesUnreadableIsShownAndNotWrittenOver) {
    TempDir dir;
    write_file(dir / "a.txt", "k 1\n");
    EditorApp app({dir / "a.txt"});
    const std::string theirs = "caf\xE9 latin-1\n";
    write_file(dir / "a.txt", theirs);
    ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).conflict().has_value(); }));
    EXPECT_TRUE(app.tab(0).disk_unreadable());
    EXPECT_EQ(app.tab(0).conflict(), false) << "nothing to merge with";
    EXPECT_EQ(text_of(app, 0), "k 1\n");
    app.save();
    EXPECT_EQ(read_file(dir / "a.txt"), theirs);
    app.resolve_conflict(ConflictChoice::ReloadFromDisk); // still unreadable: nothing changes
    EXPECT_TRUE(app.tab(0).disk_unreadable());
    EXPECT_EQ(text_of(app, 0), "k 1\n");

    // Readable again: taken, and the notice goes.
    write_file(dir / "a.txt", "k 2\n");
    ASSERT_TRUE(follow_until(app, [&] { return text_of(app, 0) == "k 2\n"; }));
    EXPECT_FALSE(app.tab(0).conflict());

    write_file(dir / "a.txt", theirs);
    ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).disk_unreadable(); }));
    EXPECT_TRUE(app.is_modified()) << "the file no longer holds the text shown";
    app.resolve_conflict(ConflictChoice::Overwrite);
    ASSERT_EQ(app.pending(), Confirm(confirm::Overwrite{app.tab(0).id()})) << "overwriting is asked about first";
    app.answer(ConfirmAnswer::Cancel);
    EXPECT_EQ(read_file(dir / "a.txt"), theirs);
    app.resolve_conflict(ConflictChoice::Overwrite);
    app.answer(ConfirmAnswer::Overwrite);
    EXPECT_EQ(read_file(dir / "a.txt"), "k 2\n");
    EXPECT_FALSE(app.tab(0).conflict());
    EXPECT_FALSE(app.is_modified());
}

TEST(QuillaryEditorApp, ConflictAnswers) {
    struct Case {
        ConflictChoice choice;
        const char* shown;
        const char* on_disk;
    };
    // Edits two lines apart: they merge.
    for (const Case c : {Case{ConflictChoice::ReloadFromDisk, "k 1\nm 0\nl theirs\n", "k 1\nm 0\nl theirs\n"},
                         Case{ConflictChoice::Overwrite, "k mine\nm 0\nl 2\n", "k mine\nm 0\nl 2\n"},
                         Case{ConflictChoice::Merge, "k mine\nm 0\nl theirs\n", "k 1\nm 0\nl theirs\n"}}) {
        TempDir dir;
        write_file(dir / "a.txt", "k 1\nm 0\nl 2\n");
        EditorApp app({dir / "a.txt"});
        edit(app, command::SetValue{{}, 0, "mine"});
        write_file(dir / "a.txt", "k 1\nm 0\nl theirs\n");
        ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).conflict() == true; }));
        const auto replacements = app.replacements();
        app.resolve_conflict(c.choice);
        EXPECT_FALSE(app.tab(0).conflict());
        EXPECT_EQ(text_of(app, 0), c.shown);
        EXPECT_EQ(read_file(dir / "a.txt"), c.on_disk);
        EXPECT_EQ(app.replacements() != replacements, c.choice != ConflictChoice::Overwrite)
            << "fields let go when the document shown is replaced";
    }
}

// The merge worked out while the notice waits is taken only while what it
// was made from stands: edits made since are kept, and a file changed again
// since is a conflict again, not written over.
TEST(QuillaryEditorApp, AMergeWorkedOutEarlierIsTakenOnlyWhileItsSourcesStand) {
    for (const bool edit_since : {false, true}) {
        TempDir dir;
        write_file(dir / "a.txt", "k 1\nm 0\nn 0\nl 2\n");
        EditorApp app({dir / "a.txt"});
        edit(app, command::SetValue{{}, 0, "mine"});
        write_file(dir / "a.txt", "k 1\nm 0\nn 0\nl theirs\n");
        ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).conflict() == true; }));
        if (edit_since) edit(app, command::SetValue{{}, 1, "later"});
        else write_file(dir / "a.txt", "k 1\nm 0\nn newer\nl theirs\n");
        app.resolve_conflict(ConflictChoice::Merge);
        ASSERT_FALSE(app.tab(0).conflict());
        if (edit_since) {
            EXPECT_EQ(text_of(app, 0), "k mine\nm later\nn 0\nl theirs\n");
        } else {
            EXPECT_EQ(text_of(app, 0), "k mine\nm 0\nn 0\nl theirs\n") << "merged with the file as it was weighed";
            ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).conflict().has_value(); }))
                << "the newer change is noticed";
            app.save();
            EXPECT_EQ(read_file(dir / "a.txt"), "k 1\nm 0\nn newer\nl theirs\n") << "and not written over";
        }
    }
}

// Another tab on the file saves the edits this tab made: nothing to choose
// between, so this tab takes the file as saved instead of a conflict.
TEST(QuillaryEditorApp, EditsAnotherTabSavedAreTakenAsSaved) {
    TempDir dir;
    testsupport::ScopedEnv data(testsupport::kDataHomeVariable, linecomb::utf8_of(dir / "data"));
    write_file(dir / "a.txt", "k 1\n");
    EditorApp app({dir / "a.txt", dir.path() / "sub" / ".." / "a.txt"});
    app.select(1);
    edit(app, command::SetValue{{}, 0, "mine"});
    app.follow_outside_changes();
    ASSERT_FALSE(app.tab(0).is_modified());
    app.select(0);
    app.save();
    ASSERT_EQ(read_file(dir / "a.txt"), "k mine\n");
    ASSERT_TRUE(follow_until(app, [&] { return !app.tab(1).is_modified(); }));
    EXPECT_FALSE(app.tab(1).conflict());
    EXPECT_EQ(text_of(app, 1), "k mine\n");
}

TEST(QuillaryEditorApp, FailedSaveIsReportedAndTheTabStaysModified) {
    TempDir dir;
    fs::create_directories(dir / "gone");
    write_file(dir / "gone" / "a.txt", "k 1\n");
    EditorApp app({dir / "gone" / "a.txt"});
    edit(app, command::SetValue{{}, 0, "2"});
    // Moved away rather than removed: Windows keeps a removed folder while
    // anyone (the watch) holds it open.
    fs::rename(dir / "gone", dir / "moved");

    testing::internal::CaptureStderr();
    app.save();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save failed: could not write file\n");
    EXPECT_TRUE(app.tab(0).is_modified());
    EXPECT_EQ(app.tab(0).failure(), "Could not save a.txt: the file or its folder does not exist.");

    // Quitting asks, and says why the save it started failed.
    app.quit();
    app.answer(ConfirmAnswer::Save);
    EXPECT_EQ(app.pending(), Confirm(confirm::Quit{})) << "still asking";
    EXPECT_FALSE(app.take_quit());

    // The next save that succeeds ends the notice.
    fs::create_directories(dir / "gone");
    app.answer(ConfirmAnswer::Save);
    EXPECT_TRUE(app.take_quit());
    EXPECT_EQ(read_file(dir / "gone" / "a.txt"), "k 2\n");
    EXPECT_FALSE(app.tab(0).failure());
}

// A text with rows that will not read back as they stand is saved only once
// the user said so: from the save key, and from a confirmation's Save, which
// goes on once the rows are settled.
TEST(QuillaryEditorApp, RowsThatWillNotReadBackAreAskedAboutBeforeSaving) {
    TempDir dir;
    testsupport::ScopedEnv data(testsupport::kDataHomeVariable, linecomb::utf8_of(dir / "data"));
    write_file(dir / "a.txt", "# A\n\nk 1\nj 2\n");
    EditorApp app({dir / "a.txt"});
    edit(app, command::SetValue{{0}, 1, "two\nlines"});
    app.save();
    const auto* asked = std::get_if<confirm::ChangingRows>(&app.pending().value());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->count, 1u);
    EXPECT_EQ(asked->first.reads_back_as,
              "the key \u201cj\u201d with the value \u201ctwo\u201d\nthe key \u201clines\u201d with no value");
    EXPECT_EQ(asked->first.section, (arbolet::NodePath{0}));
    EXPECT_EQ(asked->first.entry, 1u);
    EXPECT_EQ(read_file(dir / "a.txt"), "# A\n\nk 1\nj 2\n");

    app.answer(ConfirmAnswer::ShowFirst);
    EXPECT_FALSE(app.pending());
    const auto shown = app.take_row_to_show();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->section, (arbolet::NodePath{0}));
    EXPECT_EQ(shown->entry, 1u);
    EXPECT_FALSE(app.take_row_to_show()) << "the row is shown once";
    EXPECT_EQ(read_file(dir / "a.txt"), "# A\n\nk 1\nj 2\n");

    app.save();
    app.answer(ConfirmAnswer::Cancel);
    EXPECT_EQ(read_file(dir / "a.txt"), "# A\n\nk 1\nj 2\n");

    // Quit, Save: asked about the rows, then saved and quit.
    app.quit();
    app.answer(ConfirmAnswer::Save);
    ASSERT_TRUE(std::holds_alternative<confirm::ChangingRows>(app.pending().value()));
    EXPECT_FALSE(app.take_quit());
    app.answer(ConfirmAnswer::SaveAnyway);
    EXPECT_EQ(read_file(dir / "a.txt"), "# A\n\nk 1\nj two\nlines\n");
    EXPECT_FALSE(app.pending());
    EXPECT_TRUE(app.take_quit());
}

// A file that cannot be read as text opens empty behind a notice that says
// why; no save puts the empty or edited document over it, only an overwrite
// the user confirmed, which keeps the file's bytes as backup 1.
TEST(QuillaryEditorApp, FileThatCannotBeReadIsOverwrittenOnlyWhenConfirmed) {
    struct Case {
        const char* name;
        bool folder;
        const char* cause;
        bool overwritten;
    };
    const std::string latin1 = "# a\nk v\n\xff\xfe\n# b\nk2 v2\n";
    for (const Case& c : {Case{"latin1.txt", false, "it is not UTF-8 text (the first invalid byte is at offset 8)", true},
                          Case{"folder.txt", true, "it is not a regular file", false}}) {
        TempDir dir;
        testsupport::ScopedEnv data(testsupport::kDataHomeVariable, linecomb::utf8_of(dir / "data"));
        const fs::path file = dir / c.name;
        if (c.folder)
            fs::create_directories(file / "inside");
        else
            write_file(file, latin1);
        EditorApp app({file});
        const Tab& tab = app.tab(0);
        EXPECT_TRUE(tab.unreadable_from_the_start()) << c.name;
        EXPECT_EQ(tab.unreadable_cause(), c.cause);
        EXPECT_FALSE(app.is_modified()) << "nothing of it is shown, so nothing is lost by closing";

        edit(app, command::AddEntry{{}});
        app.save();
        EXPECT_TRUE(tab.failure()) << c.name;
        EXPECT_TRUE(tab.is_modified());
        app.resolve_conflict(ConflictChoice::Overwrite);
        ASSERT_EQ(app.pending(), Confirm(confirm::Overwrite{tab.id()}));
        app.answer(ConfirmAnswer::Overwrite);
        if (c.overwritten) {
            EXPECT_EQ(read_file(file), tab.text());
            EXPECT_EQ(read_file(stowhold::backup_path(file, 1)), latin1) << "backup 1 holds the bytes replaced";
            EXPECT_FALSE(tab.conflict());
            EXPECT_FALSE(tab.failure());
        } else {
            EXPECT_TRUE(fs::is_directory(file / "inside"));
            EXPECT_EQ(tab.failure(), "Could not save folder.txt: the path is a folder.");
            EXPECT_TRUE(tab.conflict()) << "the notice stays for another choice";
        }
    }
}

// The file deleted while open: the tab holds the only copy of the text, so it
// counts as unsaved until saved, and the save makes the file again as it was.
TEST(QuillaryEditorApp, FileDeletedWhileOpenAsksBeforeQuittingAndIsMadeAgain) {
    TempDir dir;
    testsupport::ScopedEnv data(testsupport::kDataHomeVariable, linecomb::utf8_of(dir / "data"));
    const fs::path file = dir / "a.txt";
    write_file(file, "k 1\n");
    fs::permissions(file, fs::perms(0640));
    EditorApp app({file});
    fs::remove(file);
    ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).deleted_on_disk(); }));
    EXPECT_TRUE(app.is_modified());
    EXPECT_EQ(app.title("q"), "*a.txt \u2014 q");

    app.quit();
    ASSERT_EQ(app.pending(), Confirm(confirm::Quit{}));
    app.answer(ConfirmAnswer::Save);
    EXPECT_TRUE(app.take_quit());
    EXPECT_EQ(read_file(file), "k 1\n");
#ifndef _WIN32 // no permission bits there
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
#endif
    EXPECT_FALSE(app.tab(0).deleted_on_disk());
    EXPECT_FALSE(app.is_modified());

    // Discarding lets it go.
    fs::remove(file);
    ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).deleted_on_disk(); }));
    app.quit();
    app.answer(ConfirmAnswer::Discard);
    EXPECT_TRUE(app.take_quit());
    EXPECT_FALSE(fs::exists(file));
}

TEST(QuillaryEditorApp, ClosingTheLastTabOnAFileReleasesItsRecord) {
    TempDir dir;
    write_file(dir / "a.txt", "k disk\n");
    EditorApp app({dir / "a.txt", dir / "b.txt"});
    app.select(0);
    edit(app, command::SetValue{{}, 0, "discarded"});
    app.close_tab(0);
    EXPECT_EQ(app.active_index(), 0u);

    app.open(dir / "a.txt");
    EXPECT_EQ(app.active_index(), 1u);
    EXPECT_EQ(text_of(app, 1), "k disk\n") << "read from the file, not the discarded text";
    EXPECT_FALSE(app.tab(1).is_modified());

    // Opening the same path again only switches to its tab.
    app.select(0);
    app.open(dir / "a.txt");
    EXPECT_EQ(app.tab_count(), 2u);
    EXPECT_EQ(app.active_index(), 1u);
}

TEST(QuillaryEditorApp, ClosingAndQuittingAskFirstWhenThereAreEdits) {
    TempDir dir;
    write_file(dir / "a.txt", "k 1\n");
    EditorApp app({dir / "a.txt", dir / "b.txt"});
    app.select(0);
    edit(app, command::SetValue{{}, 0, "2"});

    app.close_active();
    ASSERT_EQ(app.pending(), Confirm{confirm::CloseTab{app.tab(0).id()}});
    app.answer(ConfirmAnswer::Cancel);
    EXPECT_FALSE(app.pending());
    EXPECT_EQ(app.tab_count(), 2u);

    app.close_active();
    app.answer(ConfirmAnswer::Save);
    EXPECT_EQ(read_file(dir / "a.txt"), "k 2\n");
    ASSERT_EQ(app.tab_count(), 1u);
    EXPECT_EQ(app.tab(0).title(), "b.txt");

    // The last tab quits: at once when clean, after asking when not.
    edit(app, command::AddEntry{{}});
    app.close_active();
    EXPECT_EQ(app.pending(), Confirm{confirm::Quit{}});
    EXPECT_FALSE(app.take_quit());
    app.answer(ConfirmAnswer::Discard);
    EXPECT_TRUE(app.take_quit());
    EXPECT_FALSE(app.take_quit()) << "taken once";
    EXPECT_FALSE(fs::exists(dir / "b.txt"));
}

// With tabs a, b*, c*: a reload confirmation waits for b, a closes, and the
// answer still reloads b, never the tab that moved into b's place.
TEST(QuillaryEditorApp, APendingConfirmationBelongsToItsTab) {
    TempDir dir;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) write_file(dir / name, "k disk\n");
    EditorApp app({dir / "a.txt", dir / "b.txt", dir / "c.txt"});
    for (const std::size_t i : {1u, 2u}) {
        app.select(i);
        edit(app, command::SetValue{{}, 0, "edited"});
    }
    app.select(1);
    app.reload();
    ASSERT_TRUE(app.pending());
    app.close_tab(0);
    ASSERT_EQ(app.pending_tabs(), std::vector<std::size_t>{0});
    EXPECT_EQ(app.tab(0).title(), "b.txt");
    app.answer(ConfirmAnswer::Discard);
    EXPECT_EQ(text_of(app, 0), "k disk\n") << "b reloaded";
    EXPECT_EQ(text_of(app, 1), "k edited\n") << "c keeps its edits";
    EXPECT_TRUE(app.tab(1).is_modified());

    // A confirmation whose tab is gone does nothing.
    app.select(1);
    app.close_active();
    app.close_tab(1);
    app.answer(ConfirmAnswer::Discard);
    EXPECT_EQ(app.tab_count(), 1u);
}

TEST(QuillaryEditorApp, UndoRedoAndTabSwitchesReplaceTheDocumentShown) {
    TempDir dir;
    write_file(dir / "a.txt", "k 1\n");
    EditorApp app({dir / "a.txt"});
    edit(app, command::SetValue{{}, 0, "2"});
    auto replacements = app.replacements();
    for (const auto& step : std::vector<std::function<void()>>{
             [&] { app.undo(); }, [&] { app.redo(); }, [&] { app.new_tab(); }, [&] { app.select(0); },
             [&] { app.close_tab(0); }}) {
        step();
        EXPECT_GT(app.replacements(), replacements);
        replacements = app.replacements();
    }
    app.select(0);
    edit(app, command::AddEntry{{}});
    EXPECT_EQ(app.replacements(), replacements) << "its own edits replace nothing";
}

} // namespace

// Entries a tab read view the text it read, which is the tab's own: the file
// changing on disk, a merge, undoing past it and closing the tab that read
// the text first leave every document shown whole.
std::string numbered_lines(const char* prefix, int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += "k" + std::to_string(i) + " " + prefix + std::to_string(i) + "\n";
    return text;
}

// Fresh blocks all over the heap, so that a text given up too early no longer
// holds what it held.
void churn_heap() {
    std::vector<std::string> filler;
    for (int round = 0; round < 64; ++round)
        for (std::size_t size = 16; size < 512; size += 8) filler.emplace_back(size, '@');
}

TEST(QuillaryEditorApp, WhatATabReadOutlivesTheFileChangingAndUndoesPastAMerge) {
    TempDir dir;
    const std::string original = "# A\n\n" + numbered_lines("v", 0, 300);
    write_file(dir / "a.txt", original);
    EditorApp app({dir / "a.txt"});
    edit(app, command::SetValue{{0}, 0, "mine"});
    const std::string mine = text_of(app, 0);
    // Theirs: the last line, far from mine, so that the two merge.
    write_file(dir / "a.txt", "# A\n\n" + numbered_lines("v", 0, 299) + "k299 theirs\n");
    ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).conflict() == true; }));
    app.resolve_conflict(ConflictChoice::Merge);
    ASSERT_FALSE(app.tab(0).conflict());
    write_file(dir / "a.txt", "");
    ASSERT_TRUE(follow_until(app, [&] { return app.tab(0).conflict().has_value(); }))
        << "an emptied file is a change like any other";
    churn_heap();
    EXPECT_NE(text_of(app, 0).find("k299 theirs\n"), std::string::npos);
    app.undo();
    EXPECT_EQ(text_of(app, 0), mine);
    app.undo();
    EXPECT_EQ(text_of(app, 0), original);
}

TEST(QuillaryEditorApp, ATabKeepsWhatItSharesWhenTheTabThatReadItCloses) {
    TempDir dir;
    const std::string original = "top 0\n" + numbered_lines("t", 1, 100) + "# A\n\n" + numbered_lines("v", 0, 200);
    write_file(dir / "a.txt", original);
    EditorApp app({dir / "a.txt", dir.path() / "." / "a.txt"});
    ASSERT_EQ(app.tab(1).document().sections.identity(), app.tab(0).document().sections.identity());
    app.close_tab(0);
    churn_heap();
    EXPECT_EQ(text_of(app, 0), original);
    edit(app, command::SetValue{{0}, 150, "changed"});
    app.save();
    EXPECT_EQ(read_file(dir / "a.txt"), "top 0\n" + numbered_lines("t", 1, 100) + "# A\n\n" + numbered_lines("v", 0, 150) +
                                            "k150 changed\n" + numbered_lines("v", 151, 200));
}
