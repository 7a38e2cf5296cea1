/*
 * Checks where backups of a file are put, how rotation moves them along, and who can get at them.
 * The fixtures point the data folder into a fresh temporary directory through environment
 * variables, and backup_path follows those variables at each call, so paths must be computed while
 * the right overrides are alive. Most tests write a file, call rotate_backups and read the outcome
 * back through backup_path. The later tests put links, open modes or a foreign owner in the way
 * and check that nothing is written through them or left readable by others.
 */
#include "stowhold/backup.hpp"

#include "stowhold/path.hpp"

#include <linecomb/path_utf8.hpp>
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;
using stowhold::backup_path;
using stowhold::rotate_backups;
using testsupport::ScopedEnv;
using testsupport::read_file;
using testsupport::write_file;

std::string hex(std::uint64_t v) {
    // Sixteen digits and the terminating null. Zero padding keeps the width fixed, so 0x1 becomes
    // 0000000000000001, as the folder name needs.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Looks at the entry itself, not at what a link leads to. The mask keeps the set-id and sticky
// bits too, so a comparison with 0700 also fails when one of those is set.
unsigned mode_of(const fs::path& p) {
    std::error_code error;
    const auto status = fs::symlink_status(p, error);
    EXPECT_FALSE(error) << p;
    return static_cast<unsigned>(status.permissions()) & 07777;
}

// Folder names are built from this hash, so a change in its output would leave existing backups
// under names that are no longer looked up. Empty input has no byte to mix in and gives the
// starting value.
TEST(StowholdFnv1a, MatchesReferenceValues) {
    EXPECT_EQ(stowhold::fnv1a_64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(stowhold::fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(stowhold::fnv1a_64("foobar"), 0x85944171f73967e8ULL);
}

class StowholdBackups : public ::testing::Test {
protected:
    // Must stay ahead of `data`, whose initializer builds its path from it.
    testsupport::TempDir dir;
    ScopedEnv data{testsupport::kDataHomeVariable, linecomb::utf8_of(dir / "data")};
    fs::path root() const { return dir / "data" / "stowhold"; }
};

TEST_F(StowholdBackups, LiveInADirectoryNamedAfterTheCanonicalPath) {
    const fs::path file = dir / "notes.txt";
    // The file is never created here: the folder name comes from the path alone, hashed as UTF-8.
    const fs::path expected = root() / hex(stowhold::fnv1a_64(linecomb::utf8_of(dir / "notes.txt"))) / "notes.txt.1";
    EXPECT_EQ(backup_path(file, 1), expected);
    EXPECT_EQ(backup_path(file, 12).filename(), "notes.txt.12");
    // The root path has no file name to put before the number, so the number stands alone.
    EXPECT_EQ(backup_path("/", 3).filename(), "3");
#ifndef _WIN32
    // Names on Windows are always Unicode; elsewhere they are any bytes.
    EXPECT_EQ(backup_path(dir / "bad\xFFname", 1).filename(), "bad\xEF\xBF\xBDname.1");
#endif
}

TEST_F(StowholdBackups, DataDirectoryFallsBackToHomeThenTemp) {
    SKIP_ON_WINDOWS("Windows always has a local application-data folder");
    ScopedEnv home("HOME", (dir / "home").string());
    {
        ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
        // Two parent_path calls strip the numbered file and the hashed folder, which leaves the
        // backup root.
        EXPECT_EQ(backup_path("/x/f", 1).parent_path().parent_path(), dir / "home" / ".local" / "share" / "stowhold");
        // Hides the outer HOME until the block ends; the last check relies on that value being
        // back.
        ScopedEnv no_home("HOME", std::nullopt);
        ScopedEnv tmp("TMPDIR", (dir / "tmp").string());
        fs::create_directory(dir / "tmp");
        EXPECT_EQ(backup_path("/x/f", 1).parent_path().parent_path(), dir / "tmp" / "stowhold");
    }
    ScopedEnv relative_xdg("XDG_DATA_HOME", "relative/data"); // not a valid XDG value
    EXPECT_EQ(backup_path("/x/f", 1).parent_path().parent_path(), dir / "home" / ".local" / "share" / "stowhold");
}

TEST_F(StowholdBackups, SpellingsOfOnePathShareADirectory) {
    fs::create_directories(dir / "sub");
    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow. The checks between are EXPECTs, which do not return early.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir / "sub");
    const fs::path spellings[] = {"notes.txt", "./notes.txt", "../sub/notes.txt", dir / "sub" / "." / "notes.txt",
                                  dir / "sub//notes.txt"};
    for (const auto& s : spellings) EXPECT_EQ(backup_path(s, 1), backup_path(dir / "sub" / "notes.txt", 1)) << s;
    EXPECT_NE(backup_path("Notes.txt", 1), backup_path("notes.txt", 1)); // letter case matters
    fs::current_path(cwd);
}

TEST_F(StowholdBackups, SecondRotationReplacesBackupOneAndNeverMakesTwo) {
    const fs::path file = dir / "notes.txt";
    rotate_backups(file, 1); // nothing to back up yet
    EXPECT_FALSE(fs::exists(backup_path(file, 1)));
    write_file(file, "first");
    rotate_backups(file, 1);
    EXPECT_EQ(read_file(backup_path(file, 1)), "first");
    write_file(file, "second");
    rotate_backups(file, 1);
    EXPECT_EQ(read_file(backup_path(file, 1)), "second");
    EXPECT_FALSE(fs::exists(backup_path(file, 2)));
    // Keeping zero backups does not delete the one already there.
    rotate_backups(file, 0);
    EXPECT_EQ(read_file(backup_path(file, 1)), "second");
}

// With three kept, the third pass leaves v3, v2, v1 as backups 1 to 3. The fourth puts v4 first,
// moves v3 and v2 down and drops v1, so no backup 4 appears.
TEST_F(StowholdBackups, KeepsOlderBackupsInOrder) {
    const fs::path file = dir / "notes.txt";
    for (const char* text : {"v1", "v2", "v3", "v4"}) {
        write_file(file, text);
        rotate_backups(file, 3);
    }
    EXPECT_EQ(read_file(backup_path(file, 1)), "v4");
    EXPECT_EQ(read_file(backup_path(file, 2)), "v3");
    EXPECT_EQ(read_file(backup_path(file, 3)), "v2");
    EXPECT_FALSE(fs::exists(backup_path(file, 4)));
}

TEST_F(StowholdBackups, ArePrivate) {
    SKIP_ON_WINDOWS("privacy on Windows comes from the user's folder's ACL, not permission bits");
    const fs::path file = dir / "notes.txt";
    write_file(file, "secret");
    // Readable by everyone, so a backup that merely took over the file's mode would fail the check
    // below.
    fs::permissions(file, fs::perms(0644));
    rotate_backups(file, 1);
    const fs::path backup = backup_path(file, 1);
    EXPECT_EQ(mode_of(backup) & 077, 0u);
    EXPECT_EQ(mode_of(backup.parent_path()), 0700u);
    EXPECT_EQ(mode_of(root()), 0700u);
}

TEST_F(StowholdBackups, BackupOfALinkCopiesTheFileItLeadsTo) {
    SKIP_ON_WINDOWS("links need a privilege on Windows");
    write_file(dir / "real.txt", "content");
    fs::create_symlink(dir / "real.txt", dir / "link.txt");
    rotate_backups(dir / "link.txt", 1);
    EXPECT_EQ(read_file(backup_path(dir / "link.txt", 1)), "content");
    // is_symlink does not follow links, so this catches a backup that is itself a link, which
    // reading its content alone would not.
    EXPECT_FALSE(fs::is_symlink(backup_path(dir / "link.txt", 1)));
}

TEST_F(StowholdBackups, ABackupPlantedAsALinkIsReplacedNotFollowed) {
    SKIP_ON_WINDOWS("links need a privilege on Windows");
    const fs::path file = dir / "notes.txt";
    write_file(file, "mine");
    // The folder has to exist before the rotation, or there would be nowhere to plant the link.
    stowhold::ensure_backup_dir(file);
    write_file(dir / "victim", "untouched");
    fs::create_symlink(dir / "victim", backup_path(file, 1));
    rotate_backups(file, 1);
    EXPECT_EQ(read_file(dir / "victim"), "untouched");
    EXPECT_EQ(read_file(backup_path(file, 1)), "mine");
}

// Under the shared temporary directory the backup root may have been made by
// someone else.
class StowholdSharedTempBackups : public ::testing::Test {
protected:
    // With both XDG_DATA_HOME and HOME unset, the lookup falls through to TMPDIR, which makes this
    // directory the parent of the backup root.
    testsupport::TempDir dir;
    ScopedEnv no_xdg{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv no_home{"HOME", std::nullopt};
    ScopedEnv tmp{"TMPDIR", dir.path().string()};
    fs::path file = dir / "doc" / "notes.txt";

    void SetUp() override {
        SKIP_ON_WINDOWS("Windows keeps backups in the user's own folder, never in a shared one");
        fs::create_directories(file.parent_path());
        write_file(file, "text");
    }
};

TEST_F(StowholdSharedTempBackups, OwnDirectoriesAreUsedAndClosedToOthers) {
    fs::create_directory(dir / "stowhold");
    // Set explicitly because the umask may have narrowed the mode at creation. A root the user
    // owns is tightened to 0700, not refused.
    fs::permissions(dir / "stowhold", fs::perms(0777));
    rotate_backups(file, 1);
    EXPECT_EQ(read_file(backup_path(file, 1)), "text");
    EXPECT_EQ(mode_of(dir / "stowhold"), 0700u);
    EXPECT_EQ(mode_of(backup_path(file, 1).parent_path()), 0700u);
}

// A link where the backup root or the file's backup folder should be could
// send the backups anywhere (or let someone else read them): neither in the
// shared temporary folder nor in the user's data folder is one followed.
TEST_F(StowholdSharedTempBackups, LinkedFoldersAreNotUsed) {
    const fs::path data_home = dir / "data";
    for (const bool in_data_home : {false, true}) {
        for (const bool link_root : {true, false}) {
            const std::string where = std::string(in_data_home ? "data folder" : "shared temporary folder") +
                                      (link_root ? ", linked root" : ", linked file folder");
            ScopedEnv xdg{"XDG_DATA_HOME", in_data_home ? std::optional(data_home.string()) : std::nullopt};
            const fs::path root = in_data_home ? data_home / "stowhold" : dir / "stowhold";
            const fs::path elsewhere = dir / "elsewhere";
            // Removing a root that is a link deletes only the link, so the folder it led to is
            // cleared separately. Each of the four combinations starts clean.
            fs::remove_all(root);
            fs::remove_all(elsewhere);
            fs::create_directories(elsewhere);
            fs::create_directories(root.parent_path());
            if (link_root) {
                fs::create_directory_symlink(elsewhere, root);
            } else {
                // A real root with private rights leaves the linked file folder as the only reason
                // to refuse.
                fs::create_directory(root);
                fs::permissions(root, fs::perms(0700));
                fs::create_directory_symlink(elsewhere, backup_path(file, 1).parent_path());
            }
            // Without this, the empty folder below could just mean that the backups were headed
            // for another root.
            ASSERT_EQ(backup_path(file, 1).parent_path().parent_path(), root) << where;
            rotate_backups(file, 1);
            EXPECT_TRUE(fs::is_empty(elsewhere)) << where << ": a backup went through the link";
            // The link also stays in place, unlike one planted as a backup file, which rotation
            // replaces.
            EXPECT_TRUE(fs::is_symlink(link_root ? root : backup_path(file, 1).parent_path())) << where;
        }
    }
}

TEST_F(StowholdSharedTempBackups, ForeignRootIsNotUsed) {
#ifdef _WIN32
    GTEST_SKIP() << "no other users' folders under wine";
#else
    // Only root may give a directory away, and the id used below differs from root's own, so the
    // folder really is foreign.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a directory owned by someone else";
    fs::create_directory(dir / "stowhold");
    ASSERT_EQ(::chown((dir / "stowhold").c_str(), 65534, 65534), 0);
    rotate_backups(file, 1);
    EXPECT_FALSE(fs::exists(backup_path(file, 1).parent_path()));
#endif
}

} // namespace
