#include "stowhold/atomic_write.hpp"

#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using stowhold::write_atomic;
using testsupport::read_file;
using testsupport::write_file;

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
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
    fs::path file = dir / "notes.txt";
};

TEST_F(StowholdAtomicWrite, CreatesAFileWithTheUsualPermissions) {
    const mode_t old = ::umask(022);
    EXPECT_FALSE(write_atomic(file, "hello\n"));
    ::umask(old);
    EXPECT_EQ(read_file(file), "hello\n");
    EXPECT_EQ(mode_of(file), 0644u);
    EXPECT_FALSE(temporary_left(dir.path()));
}

TEST_F(StowholdAtomicWrite, ReplacesContentAndKeepsEveryPermissionBit) {
    for (unsigned mode : {0600u, 0640u, 0755u, 0604u}) {
        write_file(file, "old");
        ::chmod(file.c_str(), mode);
        EXPECT_FALSE(write_atomic(file, "new text"));
        EXPECT_EQ(read_file(file), "new text");
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_FALSE(temporary_left(dir.path()));
    }
}

TEST_F(StowholdAtomicWrite, RefusesAReadOnlyFile) {
    write_file(file, "protected");
    ::chmod(file.c_str(), 0444);
    EXPECT_EQ(write_atomic(file, "overwritten"), std::errc::permission_denied);
    EXPECT_EQ(read_file(file), "protected");
    EXPECT_EQ(mode_of(file), 0444u);
    EXPECT_FALSE(temporary_left(dir.path()));
}

// Files whose names a save might once have used are the user's: a plain
// "<name>.new" and links by that name to another file all survive, and so
// does what they lead to.
TEST_F(StowholdAtomicWrite, FilesBesideTheTargetAreNeverTouched) {
    const fs::path beside = dir / "notes.txt.new";
    const fs::path victim = dir / "victim.txt";
    for (const char* kind : {"file", "symbolic link", "hard link"}) {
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
    fs::create_directories(dir / "real");
    write_file(dir / "real" / "target.txt", "old");
    ::chmod((dir / "real" / "target.txt").c_str(), 0640);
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
    fs::create_symlink("made.txt", file);
    EXPECT_FALSE(write_atomic(file, "text"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(dir / "made.txt"), "text");
}

TEST_F(StowholdAtomicWrite, LinkLoopIsAnError) {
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
}

// The real thing: a small file system that fills up.
TEST_F(StowholdAtomicWrite, FullDiskLeavesFileAndNoTemporary) {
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
}

} // namespace
