/*
 * Checks when a watcher's change flag is raised by real file system events: writes, mode changes,
 * renames, removals and links. Each test creates its watcher first, then touches the disk, then
 * waits for the flag, because events arrive some time after the call that caused them. Silence
 * can't be waited for, so it is shown by order: a later event that must arrive is awaited, and
 * only then is the flag read. Taking the flag clears it, so each check covers only what happened
 * since the last one.
 */
#include "stowhold/watch.hpp"

#include "stowhold/atomic_write.hpp"
#include "testsupport/scoped_current_dir.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>


#include <functional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using stowhold::Watcher;
using stowhold_test::eventually;
using testsupport::write_file;

class StowholdWatch : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Must stay declared after dir, since members are initialised in order of declaration and this
    // one reads dir.
    fs::path file = dir / "notes.txt";

    // Success consumes the flag, so two calls in a row need two separate changes. A false result
    // comes only after the full default limit of eventually.
    static bool raised(Watcher& w) {
        return eventually([&] { return w.take_change(); });
    }

    // Runs `action` and checks that it did not raise `w`: a sentinel file in
    // the same folder is changed afterwards, and one notifier delivers events
    // in order, so once the sentinel is seen the action's events were handled.
    void expect_quiet(Watcher& w, const std::function<void()>& action) {
        // Created before the action and in the folder of the watched file, as the order of events
        // is what the final check rests on. The flag of w must be clear on entry, or an earlier
        // change would be blamed on the action.
        auto sentinel = Watcher::create(dir / "sentinel");
        ASSERT_TRUE(sentinel);
        action();
        write_file(dir / "sentinel", "tick");
        ASSERT_TRUE(raised(*sentinel));
        EXPECT_FALSE(w.take_change());
    }
};

TEST_F(StowholdWatch, WritingTheFileRaisesTheFlagOnce) {
    write_file(file, "one");
    auto w = Watcher::create(file);
    ASSERT_TRUE(w);
    // The write just before creation must not count as a change.
    EXPECT_FALSE(w->take_change());
    write_file(file, "two");
    EXPECT_TRUE(raised(*w));
    EXPECT_FALSE(w->take_change()); // taking clears it
    // Raises the flag with no file event behind it, so the next take succeeds at once and needs no
    // waiting.
    w->rearm();
    EXPECT_TRUE(w->take_change());
}

TEST_F(StowholdWatch, OtherNamesAndSubfoldersStayQuiet) {
    write_file(file, "one");
    fs::create_directory(dir / "sub");
    auto w = Watcher::create(file);
    ASSERT_TRUE(w);
    expect_quiet(*w, [&] { write_file(dir / "other.txt", "x"); });
    expect_quiet(*w, [&] { write_file(dir / "notes.txt.bak", "x"); });
    expect_quiet(*w, [&] { write_file(dir / "sub" / "notes.txt", "x"); });
    // Relies on the first step having created other.txt, since a mode can only be changed on an
    // existing file.
    expect_quiet(*w, [&] { testsupport::set_mode((dir / "other.txt"), 0600); });
}

// The editor then holds the only copy of the text, or can no longer read it.
TEST_F(StowholdWatch, RemovalAndChangeOfPermissionsRaiseTheFlag) {
    write_file(file, "one");
    auto w = Watcher::create(file);
    ASSERT_TRUE(w);
    ASSERT_TRUE(testsupport::set_mode(file, 0400));
    EXPECT_TRUE(raised(*w));
    ASSERT_TRUE(testsupport::set_mode(file, 0600)); // Windows removes no read-only file
    EXPECT_TRUE(raised(*w));
    fs::remove(file);
    EXPECT_TRUE(raised(*w));
    // The watch has to outlive the file: the name is gone at this point and its return must still
    // be noticed.
    write_file(file, "back again");
    EXPECT_TRUE(raised(*w));
}

TEST_F(StowholdWatch, RenameOntoTheNameRaisesTheFlag) {
    write_file(file, "one");
    auto w = Watcher::create(file);
    ASSERT_TRUE(w);
    // The write under the temporary name leaves the flag clear, so the raise that follows can only
    // come from the rename.
    expect_quiet(*w, [&] { write_file(dir / "notes.txt.swp", "two"); });
    fs::rename(dir / "notes.txt.swp", file);
    EXPECT_TRUE(raised(*w));
    fs::rename(file, dir / "moved-away.txt");
    EXPECT_TRUE(raised(*w)) << "renamed away";
}

TEST_F(StowholdWatch, OwnAtomicSaveRaisesTheFlag) {
    write_file(file, "one");
    auto w = Watcher::create(file);
    ASSERT_TRUE(w);
    ASSERT_FALSE(stowhold::write_atomic(file, "two"));
    EXPECT_TRUE(raised(*w));
}

TEST_F(StowholdWatch, UnwatchablePathsGetNoWatcher) {
    // The first and last paths have a parent that is missing or is a file; the three between name
    // no entry inside a folder.
    EXPECT_FALSE(Watcher::create(dir / "missing" / "notes.txt"));
    EXPECT_FALSE(Watcher::create("/"));
    EXPECT_FALSE(Watcher::create(dir / ".."));
    EXPECT_FALSE(Watcher::create(""));
    write_file(dir / "plain", "a file is not a folder");
    EXPECT_FALSE(Watcher::create(dir / "plain" / "notes.txt"));
}

TEST_F(StowholdWatch, BareNameWatchesTheCurrentDirectory) {
    // The scoped directory change ends when the lambda returns, so the bare name has to be
    // resolved during creation. The file doesn't exist yet either.
    auto w = [&] {
        testsupport::ScopedCurrentDir here(dir.path());
        return Watcher::create("notes.txt");
    }();
    ASSERT_TRUE(w);
    write_file(file, "x");
    EXPECT_TRUE(raised(*w));
}

TEST_F(StowholdWatch, LinkSeesChangesThroughEitherName) {
    SKIP_ON_WINDOWS("links need a privilege on Windows");
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "target.txt";
    write_file(target, "one");
    // A relative link target is resolved from the folder of the link, not from the current
    // directory.
    fs::create_symlink("real/target.txt", file);
    auto w = Watcher::create(file);
    ASSERT_TRUE(w);
    write_file(target, "two"); // by the real name, in another folder
    EXPECT_TRUE(raised(*w));
    ASSERT_FALSE(stowhold::write_atomic(file, "three")); // replaces the target
    EXPECT_TRUE(raised(*w));
    // Removes the link itself and leaves its target. Removal and rewrite share one check, so an
    // event from either step satisfies it.
    fs::remove(file);
    write_file(file, "the link replaced by a file");
    EXPECT_TRUE(raised(*w));
}

TEST_F(StowholdWatch, MovedWatcherKeepsWatching) {
    write_file(file, "one");
    auto made = Watcher::create(file);
    ASSERT_TRUE(made);
    Watcher w = std::move(*made);
    // Destroys the moved-from watcher before the write, so the test fails if that destructor ends
    // the watch now owned by w.
    made.reset();
    write_file(file, "two");
    EXPECT_TRUE(raised(w));
}

TEST_F(StowholdWatch, DroppedWatchersLetANewOneStart) {
    {
        auto a = Watcher::create(file);
        auto b = Watcher::create(dir / "b.txt");
        ASSERT_TRUE(a && b);
    }
    auto w = Watcher::create(file);
    ASSERT_TRUE(w);
    write_file(file, "x");
    EXPECT_TRUE(raised(*w));
}

// More files than the system's limit of notifier instances per user.
TEST_F(StowholdWatch, FiveHundredFilesInFiftyFoldersAllNotice) {
    // Index i is file i % 10 of folder i / 10, so 23 is file3 in folder2. Even and odd indices
    // thus split every folder into five changed and five quiet files.
    std::vector<fs::path> files;
    for (int d = 0; d < 50; ++d) {
        const fs::path folder = dir / ("folder" + std::to_string(d));
        fs::create_directory(folder);
        for (int f = 0; f < 10; ++f) files.push_back(folder / ("file" + std::to_string(f) + ".txt"));
    }
    for (const auto& f : files) write_file(f, "before");
    // Grows without a reserve, so live watchers are also relocated while others are being added.
    std::vector<Watcher> watchers;
    for (const auto& f : files) {
        auto w = Watcher::create(f);
        ASSERT_TRUE(w) << f;
        watchers.push_back(std::move(*w));
    }
    // Half the files change; exactly those notice.
    for (std::size_t i = 0; i < files.size(); i += 2) write_file(files[i], "after");
    for (std::size_t i = 0; i < files.size(); i += 2) EXPECT_TRUE(raised(watchers[i])) << files[i];
    // One notifier delivers in order: all those events are handled by now.
    for (std::size_t i = 1; i < files.size(); i += 2) EXPECT_FALSE(watchers[i].take_change()) << files[i];
    // Changing the other 250 shows that their silence came from having no events and not from a
    // watch that never worked.
    for (std::size_t i = 1; i < files.size(); i += 2) write_file(files[i], "after");
    for (std::size_t i = 1; i < files.size(); i += 2) EXPECT_TRUE(raised(watchers[i])) << files[i];
}

} // namespace
