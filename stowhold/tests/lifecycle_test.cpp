#include "stowhold/lifecycle.hpp"

#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <deque>

#include <new>
#include <vector>

namespace {
namespace fs = std::filesystem;
using stowhold::DiskChange;
using stowhold::Watcher;
using stowhold_test::eventually;
using stowhold_test::Text;
using testsupport::read_file;
using testsupport::write_file;
using Doc = stowhold::Document<Text>;

static_assert(stowhold::FileFormat<Text>);
static_assert(!stowhold::FileFormat<std::string>);

Doc doc_of(std::string body) { return Doc(Text{std::move(body)}); }

void edit(Doc& doc, std::string body) { doc.value_mut().body = std::move(body); }

// ---- history, without files

TEST(StowholdLifecycleHistory, EditingAndUndoingBackIsClean) {
    Doc doc = doc_of("a");
    EXPECT_FALSE(doc.is_modified());
    edit(doc, "b");
    EXPECT_TRUE(doc.is_modified()); // dirty before any commit
    doc.commit();
    EXPECT_TRUE(doc.is_modified());
    EXPECT_EQ(doc.history().size(), 2u);
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.value().body, "a");
    EXPECT_FALSE(doc.is_modified());
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.value().body, "b");
    EXPECT_TRUE(doc.is_modified());
}

TEST(StowholdLifecycleHistory, EditsThatCancelOutLeaveNoStep) {
    Doc doc = doc_of("a");
    edit(doc, "b");
    edit(doc, "a");
    doc.commit();
    EXPECT_EQ(doc.history().size(), 1u);
    EXPECT_FALSE(doc.is_modified());
    doc.value_mut(); // touched, not changed
    doc.commit();
    EXPECT_EQ(doc.history().size(), 1u);
    EXPECT_FALSE(doc.is_modified());
}

TEST(StowholdLifecycleHistory, UndoAndRedoAtTheEnds) {
    Doc doc = doc_of("a");
    EXPECT_FALSE(doc.redo());
    EXPECT_FALSE(doc.undo());
    EXPECT_EQ(doc.value().body, "a");
    // A pending edit is committed first, then undone, and redo brings it back.
    edit(doc, "b");
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.value().body, "a");
    EXPECT_TRUE(doc.redo());
    EXPECT_EQ(doc.value().body, "b");
    EXPECT_FALSE(doc.redo());
    EXPECT_EQ(doc.value().body, "b");
}

TEST(StowholdLifecycleHistory, RedoNeverThrowsAwayAPendingEdit) {
    Doc doc = doc_of("a");
    edit(doc, "b");
    doc.commit();
    ASSERT_TRUE(doc.undo());
    edit(doc, "typed after undo");
    EXPECT_FALSE(doc.redo()); // the edit became the newest step
    EXPECT_EQ(doc.value().body, "typed after undo");
    EXPECT_TRUE(doc.undo());
    EXPECT_EQ(doc.value().body, "a");
}

TEST(StowholdLifecycleHistory, AdoptStartsAFreshCleanHistory) {
    Doc doc = doc_of("a");
    edit(doc, "b");
    doc.commit();
    edit(doc, "pending");
    doc.adopt(Text{"new"});
    EXPECT_EQ(doc.value().body, "new");
    EXPECT_EQ(doc.disk_text(), "new");
    EXPECT_EQ(doc.history().size(), 1u);
    EXPECT_FALSE(doc.is_modified());
    EXPECT_FALSE(doc.undo());
}

TEST(StowholdLifecycleHistory, UntitledDocumentCannotSaveButReloads) {
    Doc doc = doc_of("a");
    edit(doc, "b");
    const auto saved = doc.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), stowhold::SaveError::Kind::NoPath);
    EXPECT_EQ(saved.error().text(), "document has no path");
    EXPECT_TRUE(doc.reload());
    EXPECT_EQ(doc.value().body, "b");
    EXPECT_FALSE(doc.merge_disk());
    EXPECT_FALSE(doc.poll());
    EXPECT_EQ(doc.watcher(), nullptr);
}

// The history keeps within its budget by dropping its oldest steps; the
// step that matches the disk and the current one always stay.
TEST(StowholdLifecycleHistory, BudgetDropsTheOldestStepsButNeverTheSavedOne) {
    Doc doc = doc_of("saved, 10 b"); // each text weighs its length
    doc.set_history_budget(45);
    for (const char* body : {"step one 1", "step two 2", "step three", "step four!", "step five!"}) {
        edit(doc, body);
        doc.commit();
    }
    EXPECT_LE(doc.history().weight(), 45u);
    EXPECT_EQ(doc.value().body, "step five!");
    ASSERT_EQ(doc.history().saved(), 0u) << "the saved step went";
    EXPECT_EQ(doc.history().snapshots().front().body, "saved, 10 b");
    // Undo walks back through what is left, to the saved text.
    std::vector<std::string> seen;
    while (doc.undo()) seen.push_back(doc.value().body);
    EXPECT_EQ(seen, (std::vector<std::string>{"step four!", "step three", "saved, 10 b"}));
    EXPECT_FALSE(doc.is_modified());
}

// Snapshots that share structure weigh what they changed; the first weighs
// everything. Dropping the oldest must not forget the weight of what the
// next one still holds of it.
TEST(StowholdLifecycleHistory, SharedSnapshotsKeepTheWholeDocumentWeighed) {
    stowhold::History<int> history(0, 100);
    history.set_budget(112);
    history.push(1, 5);
    history.push(2, 5);
    history.mark_saved();
    history.push(3, 5);
    history.push(4, 5);
    EXPECT_EQ(history.snapshots(), (std::deque<int>{2, 3, 4}));
    EXPECT_EQ(history.weight(), 110u);
    EXPECT_EQ(history.saved(), 0u);
}

// A value whose copy fails for want of memory.
struct Fragile {
    static inline bool fail = false;
    Text text;
    Fragile() = default;
    explicit Fragile(Text t) : text(std::move(t)) {}
    Fragile(const Fragile& other) : text(other.text) {
        if (fail) throw std::bad_alloc();
    }
    Fragile& operator=(const Fragile& other) {
        Fragile copy(other);
        text = std::move(copy.text);
        return *this;
    }
    Fragile(Fragile&&) noexcept = default;
    Fragile& operator=(Fragile&&) noexcept = default;
    static stowhold::Result<Fragile, stowhold_test::BadLine> load(std::string_view bytes) {
        auto text = Text::load(bytes);
        if (!text) return stowhold::failure(text.error());
        return Fragile(std::move(text).value());
    }
    static std::optional<Fragile> merge(std::string_view, std::string_view, std::string_view) { return {}; }
    std::string store(std::size_t) const { return text.body; }
    static bool same_text(const Fragile& a, const Fragile& b) { return Text::same_text(a.text, b.text); }
    std::size_t footprint() const { return text.footprint(); }
    std::size_t own_footprint() const { return text.own_footprint(); }
};

// Running out of memory in a commit, an undo or a redo leaves the document
// as it was: the edit is still there, still unsaved, and nothing is lost.
TEST(StowholdLifecycleHistory, RunningOutOfMemoryChangesNothing) {
    stowhold::Document<Fragile> doc(Fragile(Text{"first"}));
    doc.value_mut().text.body = "second";
    doc.commit();
    doc.value_mut().text.body = "third, not committed";
    Fragile::fail = true;
    EXPECT_THROW(doc.commit(), std::bad_alloc);
    EXPECT_THROW(doc.undo(), std::bad_alloc);
    Fragile::fail = false;
    EXPECT_EQ(doc.value().text.body, "third, not committed");
    EXPECT_TRUE(doc.is_modified());
    EXPECT_EQ(doc.history().size(), 2u);
    EXPECT_EQ(doc.history().cursor(), 1u);

    doc.commit();
    ASSERT_TRUE(doc.undo());
    Fragile::fail = true;
    EXPECT_THROW(doc.undo(), std::bad_alloc);
    EXPECT_THROW(doc.redo(), std::bad_alloc);
    Fragile::fail = false;
    EXPECT_EQ(doc.value().text.body, "second");
    EXPECT_EQ(doc.history().cursor(), 1u);
    ASSERT_TRUE(doc.redo());
    EXPECT_EQ(doc.value().text.body, "third, not committed");
}

TEST(StowholdLifecycleHistory, DialogDirectory) {
    Doc doc = doc_of("");
    EXPECT_EQ(doc.dialog_directory(), fs::current_path());
    doc.set_path(fs::path("/no/such/folder/notes.txt"));
    EXPECT_EQ(doc.dialog_directory(), "/no/such/folder");
    doc.set_path(fs::path("notes.txt"));
    EXPECT_EQ(doc.dialog_directory(), ""); // a bare name's parent, as it is
    doc.set_path(fs::path("/"));
    EXPECT_EQ(doc.dialog_directory(), fs::current_path());
}

// ---- with files

class StowholdLifecycleFiles : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    fs::path file = dir / "notes.txt";

    // A document opened from `file` as the editor does.
    Doc open(std::string body) {
        write_file(file, body);
        Doc doc = doc_of(body);
        doc.set_path(file);
        return doc;
    }

    // Waits until every event of what was just done to the folder has been
    // handled (events arrive in order), so that a poll sees all of it.
    void settle() {
        auto sentinel = Watcher::create(dir / "sentinel");
        ASSERT_TRUE(sentinel);
        write_file(dir / "sentinel", "tick");
        ASSERT_TRUE(eventually([&] { return sentinel->take_change(); }));
    }

    std::optional<DiskChange> poll_until_change(Doc& doc) {
        std::optional<DiskChange> change;
        eventually([&] { return (change = doc.poll()).has_value(); });
        return change;
    }
};

TEST_F(StowholdLifecycleFiles, SaveWritesKeepsOneBackupAndCleans) {
    Doc doc = doc_of("first");
    doc.set_path(file);
    ASSERT_NE(doc.watcher(), nullptr);
    edit(doc, "first save");
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(read_file(file), "first save");
    EXPECT_FALSE(fs::exists(stowhold::backup_path(file, 1))); // nothing to back up yet
    EXPECT_FALSE(doc.is_modified());
    EXPECT_EQ(doc.disk_text(), "first save");

    edit(doc, "second save");
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(read_file(file), "second save");
    EXPECT_EQ(read_file(stowhold::backup_path(file, 1)), "first save");
    EXPECT_FALSE(fs::exists(stowhold::backup_path(file, 2)));
    EXPECT_EQ(doc.history().saved(), doc.history().cursor());

    // The document's own saves are seen as unchanged content.
    settle();
    EXPECT_FALSE(doc.poll());
}

// A file with a second name is written in place: both names show every save,
// and the document does not take its own saves for outside changes.
TEST_F(StowholdLifecycleFiles, HardLinkedFileIsSavedThroughEveryName) {
    Doc doc = open("one");
    const fs::path other = dir / "other-name.txt";
    fs::create_hard_link(file, other);
    for (const char* body : {"two", "three, longer than the text before"}) {
        edit(doc, body);
        ASSERT_TRUE(doc.save());
        EXPECT_EQ(read_file(other), body);
        EXPECT_TRUE(fs::equivalent(file, other));
        EXPECT_FALSE(doc.is_modified());
        settle();
        EXPECT_FALSE(doc.poll()) << "its own save was taken for an outside change";
    }
    EXPECT_EQ(read_file(stowhold::backup_path(file, 1)), "two");
}

// Saving a text the file holds already writes nothing: the backup keeps the
// version before it instead of becoming a second copy of the file.
TEST_F(StowholdLifecycleFiles, SavingWhatTheFileHoldsKeepsTheBackup) {
    Doc doc = open("first");
    edit(doc, "second");
    ASSERT_TRUE(doc.save());
    ASSERT_EQ(read_file(stowhold::backup_path(file, 1)), "first");
    const auto before = fs::last_write_time(file);
    ASSERT_TRUE(doc.save());
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(read_file(stowhold::backup_path(file, 1)), "first");
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_FALSE(doc.is_modified());
}

TEST_F(StowholdLifecycleFiles, FailedSaveLeavesDocumentAndFile) {
    Doc doc = open("original");
    testsupport::set_mode(file, 0444);
    edit(doc, "changed");
    const auto saved = doc.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), stowhold::SaveError::Kind::Io);
    EXPECT_EQ(saved.error().text(), "could not write file");
    EXPECT_TRUE(saved.error().io_error());
    EXPECT_TRUE(doc.is_modified());
    EXPECT_EQ(doc.disk_text(), "original");
    EXPECT_EQ(read_file(file), "original");
}

TEST_F(StowholdLifecycleFiles, WriteToLeavesThePath) {
    Doc doc = open("text");
    EXPECT_FALSE(doc.write_to(dir / "copy.txt"));
    EXPECT_EQ(read_file(dir / "copy.txt"), "text");
    EXPECT_EQ(doc.path(), file);
    EXPECT_TRUE(doc.write_to(dir / "missing" / "copy.txt"));
}

TEST_F(StowholdLifecycleFiles, SaveUndoThenEditDiscardsTheSavedSnapshot) {
    Doc doc = open("a");
    edit(doc, "b");
    doc.commit();
    ASSERT_TRUE(doc.save());
    ASSERT_TRUE(doc.undo());
    EXPECT_TRUE(doc.is_modified());
    ASSERT_TRUE(doc.redo());
    EXPECT_FALSE(doc.is_modified()); // back on the saved snapshot
    ASSERT_TRUE(doc.undo());
    edit(doc, "c");
    doc.commit();
    EXPECT_EQ(doc.history().saved(), std::nullopt);
    while (doc.undo()) EXPECT_TRUE(doc.is_modified());
    while (doc.redo()) EXPECT_TRUE(doc.is_modified());
    ASSERT_TRUE(doc.save());
    EXPECT_FALSE(doc.is_modified());
}

TEST_F(StowholdLifecycleFiles, ReloadTakesTheFileOrReportsWhy) {
    Doc doc = open("one");
    edit(doc, "unsaved");
    doc.commit();

    write_file(file, "!bad");
    auto reloaded = doc.reload();
    ASSERT_FALSE(reloaded);
    EXPECT_EQ(reloaded.error().kind(), stowhold::OpenError<stowhold_test::BadLine>::Kind::Parse);
    EXPECT_EQ(reloaded.error().parse_error().position, 0u);
    EXPECT_EQ(reloaded.error().text(), "could not parse file");
    EXPECT_EQ(doc.value().body, "unsaved");

    fs::remove(file);
    reloaded = doc.reload();
    ASSERT_FALSE(reloaded);
    EXPECT_EQ(reloaded.error().kind(), stowhold::OpenError<stowhold_test::BadLine>::Kind::Io);
    EXPECT_EQ(reloaded.error().io_error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(reloaded.error().text(), "could not read file");
    EXPECT_EQ(doc.history().size(), 2u);

    write_file(file, "two\r\n");
    ASSERT_TRUE(doc.reload());
    EXPECT_EQ(doc.value().body, "two\n");
    EXPECT_EQ(doc.disk_text(), "two\n");
    EXPECT_EQ(doc.history().size(), 1u);
    EXPECT_FALSE(doc.is_modified());
}

TEST_F(StowholdLifecycleFiles, CleanDocumentTakesAnOutsideChange) {
    Doc doc = open("one");
    write_file(file, "two");
    EXPECT_EQ(poll_until_change(doc), DiskChange::Reloaded);
    EXPECT_EQ(doc.value().body, "two");
    EXPECT_FALSE(doc.is_modified());
    EXPECT_EQ(doc.history().size(), 1u);
}

TEST_F(StowholdLifecycleFiles, ModifiedDocumentReportsAConflict) {
    Doc doc = open("one");
    edit(doc, "mine");
    doc.commit();
    write_file(file, "theirs");
    EXPECT_EQ(poll_until_change(doc), DiskChange::Conflict);
    EXPECT_EQ(doc.value().body, "mine");
    EXPECT_EQ(doc.disk_text(), "one");
}

// The bytes of a conflict are kept as seen: reloading from them takes the
// file as the poll read it, without reading it again.
TEST_F(StowholdLifecycleFiles, ReloadSeenTakesTheBytesThePollRead) {
    Doc doc = open("one");
    edit(doc, "mine");
    doc.commit();
    write_file(file, "theirs\r\n");
    ASSERT_EQ(poll_until_change(doc), DiskChange::Conflict);
    ASSERT_NE(doc.seen().bytes, nullptr);
    EXPECT_EQ(*doc.seen().bytes, "theirs\r\n");
    write_file(file, "changed again");
    ASSERT_TRUE(doc.reload_seen());
    EXPECT_EQ(doc.value().body, "theirs\n");
    EXPECT_EQ(doc.disk_text(), "theirs\n");
    EXPECT_FALSE(doc.is_modified());
    EXPECT_EQ(doc.history().size(), 1u);
}

TEST_F(StowholdLifecycleFiles, ChangeToTheKnownTextIsIgnored) {
    Doc doc = open("same");
    edit(doc, "mine, unsaved");
    write_file(file, "same");
    settle();
    EXPECT_FALSE(doc.poll());
    EXPECT_EQ(doc.value().body, "mine, unsaved");
}

// A file changed into something the document cannot take (text it cannot
// parse, a file it may not read) is reported once, read again only when it
// changes again, and taken as soon as it is readable; a save refuses to write
// over it until the user has been told.
TEST_F(StowholdLifecycleFiles, UnreadableChangeIsReportedOnceAndReadAgainOnlyWhenItChanges) {
    for (const bool unparsable : {true, false}) {
        const std::string where = unparsable ? "unparsable" : "not readable";
        Doc doc = open("one");
        if (unparsable) {
            write_file(file, "!bad");
        } else {
            write_file(file, "secret");
            testsupport::set_mode(file, 0200);
            if (testsupport::can_read(file)) {
                testsupport::set_mode(file, 0644);
                continue; // root reads anything
            }
        }
        EXPECT_EQ(poll_until_change(doc), DiskChange::Unreadable) << where;
        EXPECT_EQ(doc.value().body, "one") << where;
        EXPECT_FALSE(doc.is_modified()) << where;
        ASSERT_NE(doc.watcher(), nullptr);
#ifndef _WIN32
        // (Windows may tell of one write more than once, and late.)
        EXPECT_FALSE(doc.watcher()->pending()) << where << ": read again without a change";
#endif
        EXPECT_FALSE(doc.poll()) << where << ": reported again without a change";

        // Reported, so the user may write over it deliberately.
        edit(doc, "mine");
        ASSERT_TRUE(doc.save()) << where;
        testsupport::set_mode(file, 0644);
        EXPECT_EQ(read_file(file), "mine") << where;

        write_file(file, "fixed");
        EXPECT_EQ(poll_until_change(doc), DiskChange::Reloaded) << where;
        EXPECT_EQ(doc.value().body, "fixed") << where;
    }
}

TEST_F(StowholdLifecycleFiles, FileNotInStoredFormIsSilentlyReadAgain) {
    write_file(file, "one\r\ntwo\r\n");
    Doc doc(Text::load(read_file(file)).value()); // CR LF read as LF
    doc.set_path(file);
    EXPECT_NE(doc.disk_text(), read_file(file));
    write_file(file, "one\r\ntwo\r\n"); // touched, same bytes
    EXPECT_EQ(poll_until_change(doc), DiskChange::Reloaded);
    EXPECT_EQ(doc.value().body, "one\ntwo\n");
}

TEST_F(StowholdLifecycleFiles, MergeDiskMergesSeparateChangesAsOneUndoStep) {
    const std::string base = "a\nb\nc\nd\ne\n";
    Doc doc = open(base);
    edit(doc, "A\nb\nc\nd\ne\n");
    doc.commit();
    write_file(file, "a\nb\nc\nd\nE\n");
    const std::size_t steps = doc.history().size();
    ASSERT_TRUE(doc.merge_disk());
    EXPECT_EQ(doc.value().body, "A\nb\nc\nd\nE\n");
    EXPECT_TRUE(doc.is_modified());
    EXPECT_EQ(doc.disk_text(), base);
    EXPECT_EQ(doc.history().size(), steps);
    doc.commit();
    EXPECT_EQ(doc.history().size(), steps + 1);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.value().body, "A\nb\nc\nd\ne\n");
}

TEST_F(StowholdLifecycleFiles, MergeDiskConflictChangesNothing) {
    Doc doc = open("a\nb\nc\n");
    edit(doc, "a\nmine\nc\n");
    doc.commit();
    write_file(file, "a\ntheirs\nc\n");
    const auto cursor = doc.history().cursor();
    const auto size = doc.history().size();
    EXPECT_FALSE(doc.merge_disk());
    EXPECT_EQ(doc.value().body, "a\nmine\nc\n");
    EXPECT_EQ(doc.disk_text(), "a\nb\nc\n");
    EXPECT_EQ(doc.history().cursor(), cursor);
    EXPECT_EQ(doc.history().size(), size);
    fs::remove(file);
    EXPECT_FALSE(doc.merge_disk());
}

TEST_F(StowholdLifecycleFiles, PathInAMissingFolderHasNoWatcherUntilANewPath) {
    Doc doc = doc_of("text");
    doc.set_path(dir / "missing" / "notes.txt");
    EXPECT_EQ(doc.watcher(), nullptr);
    const auto saved = doc.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), stowhold::SaveError::Kind::Io);
    ASSERT_FALSE(doc.write_to(file));
    doc.set_path(file);
    ASSERT_NE(doc.watcher(), nullptr);
    write_file(file, "outside");
    EXPECT_EQ(poll_until_change(doc), DiskChange::Reloaded);
    doc.set_path(std::nullopt);
    EXPECT_EQ(doc.watcher(), nullptr);
}

} // namespace
