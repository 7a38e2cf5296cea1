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
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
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
    EXPECT_EQ(doc.poll(), DiskChange::Deleted); // and no crash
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
    EXPECT_EQ(doc.poll(), DiskChange::Deleted) << "the file is no longer at its path";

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

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file deleted or renamed away is reported once: the document holds the only
// copy of its text. A save makes it again with the permissions it had; the file
// put back as it was is reported as such.
TEST_F(StowholdHostile, FileDeletedIsReportedAndMadeAgainWithItsPermissions) {
    Doc doc = open("text");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    settle();
    EXPECT_FALSE(doc.poll()) << "a change of permissions alone is no change of the text";

    fs::remove(file);
    settle();
    EXPECT_EQ(doc.poll(), DiskChange::Deleted);
    EXPECT_FALSE(doc.poll()) << "reported once";
    EXPECT_EQ(doc.value().body, "text");
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(read_file(file), "text");
    EXPECT_EQ(mode_of(file), 0640u);
    settle();
    EXPECT_FALSE(doc.poll());

    const fs::path away = folder / "renamed.txt";
    fs::rename(file, away);
    settle();
    EXPECT_EQ(doc.poll(), DiskChange::Deleted);
    fs::rename(away, file);
    settle();
    EXPECT_EQ(doc.poll(), DiskChange::Restored);
    EXPECT_FALSE(doc.poll());

    // Deleted under unsaved edits, then written by another program: the
    // usual conflict.
    doc.value_mut().body = "edited";
    doc.commit();
    fs::remove(file);
    settle();
    EXPECT_EQ(doc.poll(), DiskChange::Deleted);
    write_file(file, "theirs");
    settle();
    EXPECT_EQ(doc.poll(), DiskChange::Conflict);
}

// Runs `check` as a user without the right to read other users' files: root
// reads whatever the permissions say. `check` answers what went wrong, or
// nothing.
std::string as_plain_user(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    constexpr unsigned kNobody = 65534;
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const std::string failure = check();
        (void)!::write(report[1], failure.data(), failure.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string failure;
    char buffer[256];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failure += " (the check's process ended abnormally)";
    return failure;
}

// Permissions taken away from an open file whose bytes stay the same: the
// document learns it can no longer read it, and why; given back, the file is
// reported as it was.
TEST_F(StowholdHostile, FileMadeUnreadableIsReportedWithItsCause) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    write_file(file, "text");
    if (::geteuid() == 0) ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); // for the plain user to chmod
    const std::string failure = as_plain_user([&]() -> std::string {
        Doc doc(Text{"text"});
        doc.set_path(file);
        if (::chmod(file.c_str(), 0) != 0) return "chmod failed";
        auto change = poll_until_change(doc);
        if (change != DiskChange::Unreadable) return "not reported as unreadable";
        const auto& because = doc.unreadable_because();
        if (!because || because->kind() != stowhold::OpenError<stowhold_test::BadLine>::Kind::Io ||
            because->io_error() != std::errc::permission_denied)
            return "the cause is not the permission";
        if (doc.poll()) return "reported twice";
        if (doc.value().body != "text") return "the text was lost";
        if (::chmod(file.c_str(), 0666) != 0) return "chmod back failed";
        if (poll_until_change(doc) != DiskChange::Restored) return "not reported as restored";
        return "";
    });
    EXPECT_EQ(failure, "");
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
