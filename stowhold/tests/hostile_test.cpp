// Hostile surroundings of a document's file: its folder deleted and made
// again, moved away, other programs saving over it, the notifier's queue
// overflowing while its thread is held back, the file turned into something
// that is no regular file, a backup folder taken by another user. Nothing may
// lose data, write outside the intended file, crash or hang, and changes must
// still be noticed. (Planted ".new" links, linked backup folders, read-only
// targets and linked targets are covered beside the functions they concern.)

#include "../src/notifier.hpp"
#include "stowhold/backup.hpp"
#include "stowhold/lifecycle.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using stowhold::DiskChange;
using stowhold::Watcher;
using stowhold_test::eventually;
using stowhold_test::Text;
using testsupport::read_file;
using testsupport::write_file;
using Doc = stowhold::Document<Text>;

class StowholdHostile : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    fs::path folder = dir / "folder";
    fs::path file = folder / "notes.txt";

    void SetUp() override { fs::create_directories(folder); }

    Doc open(const std::string& body) {
        write_file(file, body);
        Doc doc(Text{body});
        doc.set_path(file);
        EXPECT_NE(doc.watcher(), nullptr);
        return doc;
    }

    // Waits until the events of everything done so far have been handled.
    void settle() {
        auto sentinel = Watcher::create(dir / "sentinel");
        ASSERT_TRUE(sentinel);
        write_file(dir / "sentinel", "tick");
        ASSERT_TRUE(eventually([&] { return sentinel->take_change(); }));
    }

    static std::optional<DiskChange> poll_until_change(Doc& doc) {
        std::optional<DiskChange> change;
        eventually([&] { return (change = doc.poll()).has_value(); });
        return change;
    }

    // Polls as the editor does, once a frame, until the document holds `body`.
    static bool takes(Doc& doc, const std::string& body) {
        return eventually([&] {
            (void)doc.poll();
            return doc.value().body == body;
        });
    }
};

// The folder's watch ends with the folder; one made again under the same name
// is watched again, and every later change is noticed.
TEST_F(StowholdHostile, FolderDeletedAndMadeAgainIsWatchedAgain) {
    Doc doc = open("one");
    fs::remove_all(folder);
    settle();
    EXPECT_FALSE(doc.poll()); // nothing to read: no change, and no crash
    EXPECT_EQ(doc.value().body, "one");

    fs::create_directories(folder);
    write_file(file, "two");
    EXPECT_TRUE(takes(doc, "two"));
    for (const char* body : {"three", "four"}) {
        write_file(file, body);
        EXPECT_TRUE(takes(doc, body)) << "a change after the folder came back went unnoticed";
    }

    // Once more, with the document modified: a conflict, not a silent reload.
    fs::remove_all(folder);
    settle();
    (void)doc.poll();
    doc.value_mut().body = "mine";
    doc.commit();
    fs::create_directories(folder);
    write_file(file, "theirs");
    EXPECT_EQ(poll_until_change(doc), DiskChange::Conflict);
    EXPECT_EQ(doc.value().body, "mine");
}

TEST_F(StowholdHostile, FolderMovedAwayAndMadeAgainIsWatchedAgain) {
    Doc doc = open("one");
    fs::rename(folder, dir / "moved");
    settle();
    EXPECT_FALSE(doc.poll());

    fs::create_directories(folder);
    write_file(file, "two");
    EXPECT_TRUE(takes(doc, "two"));
    write_file(file, "three");
    EXPECT_TRUE(takes(doc, "three"));
}

// Another program saves the way this one does: a temporary file renamed over
// the watched one, again and again. Each is taken while the document is
// clean; the file it replaced is left alone.
TEST_F(StowholdHostile, RenameOverSavesByAnotherProgramAreEachTaken) {
    Doc doc = open("version 0");
    const int saves = 20;
    for (int i = 1; i <= saves; ++i) {
        const std::string body = "version " + std::to_string(i);
        write_file(folder / ".notes.txt.swp", body);
        fs::rename(folder / ".notes.txt.swp", file);
        ASSERT_TRUE(takes(doc, body)) << "save " << i << " of the other program went unnoticed";
        EXPECT_FALSE(doc.is_modified());
    }
    // Then this program saves over theirs, and they over this one's again.
    doc.value_mut().body = "ours";
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(read_file(file), "ours");
    write_file(folder / ".notes.txt.swp", "theirs again");
    fs::rename(folder / ".notes.txt.swp", file);
    EXPECT_TRUE(takes(doc, "theirs again"));
    std::printf("[hostile] %d rename-over saves by another program, each taken\n", saves);
}

// More events arrive than the system's queue holds while the notifier thread
// is held back; the change of the watched file is among those lost. The
// overflow itself must raise every flag, so that the change is found.
TEST_F(StowholdHostile, QueueOverflowRaisesTheFlag) {
    std::size_t limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    Doc doc = open("before");
    settle();
    ASSERT_FALSE(doc.poll());

    struct Hold {
        Hold() { stowhold::platform::Notifier::hold_for_testing(true); }
        ~Hold() { stowhold::platform::Notifier::hold_for_testing(false); }
    };
    auto hold = std::make_optional<Hold>();
    // Writes that alternate between two files queue one event each (the
    // system merges only an event equal to the one before it).
    const int a = ::open((folder / "noise-a").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int b = ::open((folder / "noise-b").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    std::size_t events = 0;
    for (; events < limit + 1000; ++events) ASSERT_EQ(::write(events % 2 ? a : b, "x", 1), 1);
    ::close(a);
    ::close(b);
    write_file(file, "after"); // its events no longer fit in the queue
    hold.reset();

    ASSERT_TRUE(eventually([&] { return doc.watcher()->pending(); })) << "the overflow raised no flag";
    EXPECT_EQ(poll_until_change(doc), DiskChange::Reloaded);
    EXPECT_EQ(doc.value().body, "after");
    std::printf("[hostile] %zu events held back behind a queue of %zu: the flag rose\n", events, limit);
}

// The file turned into a named pipe or a folder: reading it must not block,
// the document keeps its text and reports the change once, and a save fails
// without touching it.
TEST_F(StowholdHostile, FileThatIsNoLongerARegularFile) {
    Doc doc = open("text");
    doc.value_mut().body = "unsaved";
    doc.commit();

    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    settle();
    EXPECT_EQ(doc.poll(), DiskChange::Unreadable);
    EXPECT_FALSE(doc.poll());
    EXPECT_FALSE(doc.reload());
    EXPECT_FALSE(doc.merge_disk());
    EXPECT_EQ(doc.value().body, "unsaved");

    fs::remove(file);
    fs::create_directory(file);
    write_file(file / "inside", "keep");
    settle();
    EXPECT_EQ(doc.poll(), DiskChange::Unreadable);
    EXPECT_FALSE(doc.save());
    EXPECT_TRUE(doc.is_modified());
    EXPECT_EQ(read_file(file / "inside"), "keep");
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_FALSE(e.path().filename().string().ends_with(stowhold::temporary_suffix)) << e.path();
}

// Under the shared temporary folder, another user made this file's backup
// folder first: it is not used, and the save still succeeds.
TEST_F(StowholdHostile, BackupFolderOfAnotherUserInTheSharedTemporaryFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder owned by someone else";
    testsupport::ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
    testsupport::ScopedEnv no_home("HOME", std::nullopt);
    testsupport::ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
    fs::create_directories(dir / "tmp");
    const fs::path theirs = stowhold::backup_path(file, 1).parent_path();
    fs::create_directories(theirs);
    fs::permissions(theirs.parent_path(), fs::perms(0700));
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ::chmod(theirs.c_str(), 0777);

    Doc doc = open("first");
    doc.value_mut().body = "second";
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(read_file(file), "second");
    EXPECT_TRUE(fs::is_empty(theirs)) << "a backup went into another user's folder";
}

} // namespace
