#include "stowhold/atomic_write.hpp"

#include "stowhold/backup.hpp"
#include "stowhold/disk_state.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdint>
#include <string>
#include <array>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;
using stowhold::write_atomic;
using testsupport::read_file;
using testsupport::write_file;

// On Windows only the read-only attribute shows: 0444 or 0666.
unsigned mode_of(const fs::path& p) {
#ifdef _WIN32
    std::error_code ec;
    const auto perms = fs::status(p, ec).permissions();
    EXPECT_FALSE(ec) << p;
    return static_cast<unsigned>(perms) & 07777;
#else
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
#endif
}

// How a file with the permission bits `mode` shows here: on Windows only
// whether it may be written.
unsigned shown(unsigned mode) {
#ifdef _WIN32
    return (mode & 0222) ? 0666u : 0444u;
#else
    return mode;
#endif
}

// Whether a save left a temporary file of its own in `dir`.
bool temporary_left(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().ends_with(stowhold::temporary_suffix)) return true;
    return false;
}

class StowholdAtomicWrite : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{testsupport::kDataHomeVariable, (dir / "data").string()};
    fs::path file = dir / "notes.txt";
};

stowhold::Replaced replace(const fs::path& file, std::string_view text, unsigned backups) {
    stowhold::ReplaceOptions options;
    options.backups = backups;
    return stowhold::replace_file(file, text, options);
}

std::uint64_t inode_of(const fs::path& p) {
#ifdef _WIN32
    const stowhold::DiskState state = stowhold::DiskState::observe(p);
    EXPECT_EQ(state.kind, stowhold::DiskState::Kind::File) << p;
    return state.stamp.inode;
#else
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_ino;
#endif
}

#ifndef _WIN32
std::optional<std::string> xattr(const fs::path& p, const char* name) {
    std::string value(4096, '\0');
    const ssize_t n = ::lgetxattr(p.c_str(), name, value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// An access control list as the system stores it in "system.posix_acl_*":
// a version, then (tag, permissions, id) entries in order of tag and id.
std::string acl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string value;
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) value += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return value;
}
constexpr std::uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20,
                        kNoId = 0xffffffff;
#endif

TEST_F(StowholdAtomicWrite, CreatesAFileWithTheUsualPermissions) {
#ifndef _WIN32
    const mode_t old = ::umask(022);
#endif
    EXPECT_FALSE(write_atomic(file, "hello\n"));
#ifndef _WIN32
    ::umask(old);
#endif
    EXPECT_EQ(read_file(file), "hello\n");
    EXPECT_EQ(mode_of(file), shown(0644u));
    EXPECT_FALSE(temporary_left(dir.path()));
}

TEST_F(StowholdAtomicWrite, ReplacesContentAndKeepsEveryPermissionBit) {
    SKIP_ON_WINDOWS("files have no permission bits there, only the read-only attribute");
    for (unsigned mode : {0600u, 0640u, 0755u, 0604u}) {
        write_file(file, "old");
        ASSERT_TRUE(testsupport::set_mode(file, mode));
        EXPECT_FALSE(write_atomic(file, "new text"));
        EXPECT_EQ(read_file(file), "new text");
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_FALSE(temporary_left(dir.path()));
    }
}

TEST_F(StowholdAtomicWrite, RefusesAReadOnlyFile) {
    write_file(file, "protected");
    ASSERT_TRUE(testsupport::set_mode(file, 0444));
    EXPECT_EQ(write_atomic(file, "overwritten"), std::errc::permission_denied);
    EXPECT_EQ(read_file(file), "protected");
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_FALSE(temporary_left(dir.path()));
    testsupport::set_mode(file, 0644); // Windows removes no read-only file
}

// Files whose names a save might once have used are the user's: a plain
// "<name>.new" and links by that name to another file all survive, and so
// does what they lead to.
TEST_F(StowholdAtomicWrite, FilesBesideTheTargetAreNeverTouched) {
    const fs::path beside = dir / "notes.txt.new";
    const fs::path victim = dir / "victim.txt";
    for (const char* kind : {"file", "symbolic link", "hard link"}) {
#ifdef _WIN32
        if (kind == std::string("symbolic link")) continue; // needs a privilege there
#endif
        write_file(victim, "victim");
        write_file(file, "old");
        fs::remove(beside);
        if (kind == std::string("file"))
            write_file(beside, "the user's own notes");
        else if (kind == std::string("symbolic link"))
            fs::create_symlink(victim, beside);
        else
            fs::create_hard_link(victim, beside);
        EXPECT_FALSE(write_atomic(file, "new")) << kind;
        EXPECT_EQ(read_file(file), "new") << kind;
        EXPECT_FALSE(fs::is_symlink(file)) << kind;
        EXPECT_EQ(read_file(victim), "victim") << kind;
        ASSERT_TRUE(fs::exists(fs::symlink_status(beside))) << kind << ": the user's file was removed";
        EXPECT_EQ(fs::is_symlink(beside), kind == std::string("symbolic link")) << kind;
        if (kind == std::string("file")) EXPECT_EQ(read_file(beside), "the user's own notes");
        EXPECT_FALSE(temporary_left(dir.path())) << kind;
    }
}

TEST_F(StowholdAtomicWrite, SymbolicLinkStaysALink) {
    SKIP_ON_WINDOWS("symbolic links need a privilege there");
    fs::create_directories(dir / "real");
    write_file(dir / "real" / "target.txt", "old");
    testsupport::set_mode(dir / "real" / "target.txt", 0640);
    fs::create_symlink("real/target.txt", dir / "hop.txt"); // relative
    fs::create_symlink(dir / "hop.txt", file);              // a chain of two
    EXPECT_FALSE(write_atomic(file, "through the link"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(dir / "hop.txt"));
    EXPECT_EQ(read_file(dir / "real" / "target.txt"), "through the link");
    EXPECT_EQ(mode_of(dir / "real" / "target.txt"), 0640u);
    EXPECT_FALSE(temporary_left(dir.path()));
    EXPECT_FALSE(temporary_left(dir / "real"));
}

TEST_F(StowholdAtomicWrite, DanglingLinkCreatesTheFileItNames) {
    SKIP_ON_WINDOWS("symbolic links need a privilege there");
    fs::create_symlink("made.txt", file);
    EXPECT_FALSE(write_atomic(file, "text"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(dir / "made.txt"), "text");
}

TEST_F(StowholdAtomicWrite, LinkLoopIsAnError) {
    SKIP_ON_WINDOWS("symbolic links need a privilege there");
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    EXPECT_TRUE(write_atomic(dir / "a", "x"));
    EXPECT_TRUE(fs::is_symlink(dir / "a"));
}

TEST_F(StowholdAtomicWrite, MissingDirectoryIsAnError) {
    EXPECT_TRUE(write_atomic(dir / "no" / "such" / "notes.txt", "x"));
}

// A write that stops halfway (the file-size limit stands in for a full disk)
// fails the save and leaves the file as it was.
TEST_F(StowholdAtomicWrite, FailedWriteLeavesFileAndNoTemporary) {
    SKIP_ON_WINDOWS("no file-size limit there; the in-process fault loop fails writes with a full disk");
#ifndef _WIN32
    write_file(file, "original");
    const std::string big(256 * 1024, 'x');
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::error_code ec = write_atomic(file, big);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(ec, std::errc::file_too_large);
    EXPECT_EQ(read_file(file), "original");
    EXPECT_FALSE(temporary_left(dir.path()));
#endif
}

// The real thing: a small file system that fills up.
TEST_F(StowholdAtomicWrite, FullDiskLeavesFileAndNoTemporary) {
    SKIP_ON_WINDOWS("needs a small file system mounted");
#ifndef _WIN32
    const fs::path mount_point = dir / "small";
    fs::create_directory(mount_point);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path small_file = mount_point / "notes.txt";
    write_file(small_file, "original");
    const std::error_code ec = write_atomic(small_file, std::string(256 * 1024, 'x'));
    const std::string after = read_file(small_file);
    const bool leftover = temporary_left(mount_point);
    ::umount2(mount_point.c_str(), MNT_DETACH);
    EXPECT_EQ(ec, std::errc::no_space_on_device);
    EXPECT_EQ(after, "original");
    EXPECT_FALSE(leftover);
#endif
}

// A file with other names keeps them: with a backup it is written in place,
// so that every name shows the new text; without one it is replaced by a new
// file (a write in place that stopped halfway could not be undone), and the
// save says so.
TEST_F(StowholdAtomicWrite, HardLinkedFileKeepsItsOtherNamesWhenItHasABackup) {
    const fs::path other = dir / "other name.txt";
    for (const unsigned backups : {1u, 0u}) {
        const std::string where = std::to_string(backups) + " backups";
        fs::remove(other);
        write_file(file, "old text, longer than the new one");
        testsupport::set_mode(file, 0640);
        fs::create_hard_link(file, other);
        const auto inode = inode_of(file);

        const stowhold::Replaced replaced = replace(file, "new text", backups);
        ASSERT_FALSE(replaced.error) << where;
        EXPECT_EQ(read_file(file), "new text") << where;
        EXPECT_EQ(mode_of(file), shown(0640u)) << where;
        EXPECT_FALSE(temporary_left(dir.path())) << where;
        if (backups > 0) {
            EXPECT_EQ(inode_of(file), inode) << where;
            EXPECT_EQ(read_file(other), "new text") << where << ": the other name keeps the old text";
            EXPECT_EQ(read_file(stowhold::backup_path(file, 1)), "old text, longer than the new one") << where;
            EXPECT_FALSE(replaced.not_kept.any()) << where << ": " << replaced.not_kept.describe();
            EXPECT_EQ(replaced.state.stamp.inode, inode) << where;
        } else {
            EXPECT_EQ(read_file(other), "old text, longer than the new one") << where;
            EXPECT_TRUE(replaced.not_kept.hard_links) << where;
            EXPECT_EQ(replaced.not_kept.describe(), "the other names of the file (hard links)") << where;
        }
    }
}

// A write in place that stops halfway (the file-size limit stands in for a
// full disk) is undone from the backup copy: both names hold the old text,
// and the backups are as they were.
TEST_F(StowholdAtomicWrite, HardLinkedFileWriteThatStopsHalfwayIsUndone) {
    SKIP_ON_WINDOWS("no file-size limit there; the in-process fault loop fails the write in place");
#ifndef _WIN32
    const fs::path other = dir / "other name.txt";
    write_file(file, "earlier");
    ASSERT_FALSE(replace(file, "original", 1).error);
    fs::create_hard_link(file, other);

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const stowhold::Replaced replaced = replace(file, std::string(256 * 1024, 'x'), 1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(replaced.error, std::errc::file_too_large);
    EXPECT_EQ(read_file(file), "original");
    EXPECT_EQ(read_file(other), "original");
    EXPECT_TRUE(fs::equivalent(file, other));
    EXPECT_EQ(read_file(stowhold::backup_path(file, 1)), "earlier");
    EXPECT_FALSE(temporary_left(dir.path()));
    EXPECT_FALSE(temporary_left(stowhold::backup_path(file, 1).parent_path()));
#endif
}

// Extended attributes and the access control list go with the text; an ACL
// the new file would take from its folder's default, where the old file had
// none, does not.
TEST_F(StowholdAtomicWrite, KeepsExtendedAttributesAndTheAccessControlList) {
    SKIP_ON_WINDOWS("POSIX extended attributes and access control lists");
#ifndef _WIN32
    write_file(file, "old");
    ::chmod(file.c_str(), 0640);
    if (::lsetxattr(file.c_str(), "user.origin", "from the web", 12, 0) != 0)
        GTEST_SKIP() << "this file system takes no user extended attributes (" << std::strerror(errno) << ")";
    const std::string access = acl({{kUserObj, 6, kNoId}, {kUser, 6, 12345}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId},
                                    {kOther, 0, kNoId}});
    const bool acls = ::lsetxattr(file.c_str(), "system.posix_acl_access", access.data(), access.size(), 0) == 0;
    const unsigned mode = mode_of(file); // the mask shows as the group's bits
    const auto inode = inode_of(file);

    const stowhold::Replaced replaced = replace(file, "new", 0);
    ASSERT_FALSE(replaced.error);
    EXPECT_NE(inode_of(file), inode); // replaced, not written in place
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(xattr(file, "user.origin"), "from the web");
    EXPECT_EQ(mode_of(file), mode);
    EXPECT_FALSE(replaced.not_kept.any()) << replaced.not_kept.describe();
    if (!acls) GTEST_SKIP() << "this file system takes no access control lists";
    EXPECT_EQ(xattr(file, "system.posix_acl_access"), access);

    // The folder's default ACL reaches new files only.
    ASSERT_EQ(::lremovexattr(file.c_str(), "system.posix_acl_access"), 0);
    ::chmod(file.c_str(), 0640);
    const std::string by_default = acl({{kUserObj, 7, kNoId}, {kUser, 7, 12345}, {kGroupObj, 7, kNoId},
                                        {kMask, 7, kNoId}, {kOther, 7, kNoId}});
    ASSERT_EQ(::lsetxattr(dir.path().c_str(), "system.posix_acl_default", by_default.data(), by_default.size(), 0),
              0);
    ASSERT_FALSE(replace(file, "newer", 0).error);
    EXPECT_EQ(xattr(file, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(xattr(file, "user.origin"), "from the web");
#endif
}

// The owner and group go with the text where this process may give them; a
// save by another user (who may write the file, not own it) says what the
// file lost, and widens no rights.
TEST_F(StowholdAtomicWrite, KeepsTheOwnerOrSaysItCouldNot) {
    SKIP_ON_WINDOWS("owners, groups and another user are POSIX");
#ifndef _WIN32
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files of two users";
    constexpr uid_t kNobody = 65534;
    ::chmod(dir.path().c_str(), 0777);

    write_file(file, "old");
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    ::chmod(file.c_str(), 0664);
    const stowhold::Replaced by_root = replace(file, "saved by root", 0);
    ASSERT_FALSE(by_root.error);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(mode_of(file), 0664u);
    EXPECT_FALSE(by_root.not_kept.any()) << by_root.not_kept.describe();

    // Root's file, writable by all, saved by a process of another user.
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    ::chmod(file.c_str(), 0666);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const stowhold::Replaced replaced = replace(file, "saved by another user", 0);
        const std::string words = replaced.error ? "error: " + replaced.error.message() : replaced.not_kept.describe();
        (void)!::write(report[1], words.data(), words.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string words(256, '\0');
    const ssize_t n = ::read(report[0], words.data(), words.size());
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    words.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(words, "owner and group");
    EXPECT_EQ(read_file(file), "saved by another user");
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(mode_of(file), 0666u);
#endif
}

// Temporary files of this file's saves whose writer is gone are removed by
// the next save, even one that finds the text there already. Anything else is
// left alone: a file some live save holds locked, names of other files, of
// another shape, links and folders.
TEST_F(StowholdAtomicWrite, RemovesOnlyTemporaryFilesOfSavesThatAreGone) {
    write_file(file, "text");
    const fs::path victim = dir / "victim.txt";
    write_file(victim, "victim");
    const std::string ours = ".notes.txt.AbCdEf012345.quillary-tmp";
    const std::string locked = ".notes.txt.LiveWriter00.quillary-tmp";
    std::vector<std::string> kept{
        ".notes.txt.HardLinkedxx.quillary-tmp", // a second name of another file
        ".notes.txt.AFolderxxxxx.quillary-tmp", // a folder
        ".notes.txt.short.quillary-tmp",        // not the shape of ours
        ".notes.txt.AbCdEf012345.quillary-tmp.keep",
        ".other.txt.AbCdEf012345.quillary-tmp", // another file's
        "notes.txt.AbCdEf012345.quillary-tmp",  // not hidden
        locked,
    };
    write_file(dir / ours, "left by a killed save");
    fs::create_hard_link(victim, dir / kept[0]);
    fs::create_directory(dir / kept[1]);
    for (std::size_t i = 2; i < kept.size(); ++i) write_file(dir / kept[i], "someone's");
#ifdef _WIN32
    // As a save under way holds it: open, sharing no deletion.
    const HANDLE live = CreateFileW((dir / locked).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);
#else
    kept.push_back(".notes.txt.LinkToVictim.quillary-tmp"); // a symbolic link
    fs::create_symlink(victim, dir / kept.back());
    const int live = ::open((dir / locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0); // as a save under way holds it
#endif
    // And a copy in the backup folder, left by a save killed while backing up.
    stowhold::ensure_backup_dir(file);
    const fs::path backups = stowhold::backup_path(file, 1).parent_path();
    write_file(backups / ".Zz9Yy8Xx7Ww6.quillary-tmp", "a partial copy");

    ASSERT_FALSE(replace(file, "text", 1).error); // nothing to write
    EXPECT_FALSE(fs::exists(dir / ours));
    EXPECT_FALSE(fs::exists(backups / ".Zz9Yy8Xx7Ww6.quillary-tmp"));
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
    EXPECT_EQ(read_file(victim), "victim");

    // Its writer is gone now.
#ifdef _WIN32
    CloseHandle(live);
#else
    ::close(live);
#endif
    ASSERT_FALSE(replace(file, "new text", 1).error);
    EXPECT_FALSE(fs::exists(dir / locked));
    EXPECT_EQ(read_file(file), "new text");
}

} // namespace
