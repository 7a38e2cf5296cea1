// Saving while the file system fails. A helper process saves with a preloaded
// shim that makes its n-th file-system call fail, for every n from 1 to the
// number of calls a fault-free save makes, once with EIO (ENOSPC for writes)
// and once with EINTR. After each injected failure:
//   - the save reports failure and the file is byte-identical to before, with
//     its permissions, or it reports success and the file holds the new text;
//   - a hard-linked file's other name holds what the file holds, unless the
//     save reports the link lost, which only a save without a backup may;
//   - no ".new" is left, nothing is written beside the file, a link stays a
//     link, and the backups are as they were or moved up by one with the
//     whole old file as backup 1; only a failed removal leaves a temporary
//     file in the backup folder, and the next save removes it;
//   - a failed save leaves the document modified with the old disk text, and
//     the next save, without the fault, succeeds.
// The same on a file system without unnamed files, where the new text is
// written under a hidden name.
// Also: saving into a file system that is full, in bytes and in inodes.

#include "child.hpp"
#include "probe_report.hpp"
#include "stowhold/backup.hpp"
#include "stowhold/lifecycle.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;
using stowhold_test::Child;
using testsupport::ScopedEnv;
using testsupport::read_file;
using testsupport::write_file;

// Longer than one copy buffer, so that a backup takes several reads and writes.
const std::string kOld = [] {
    std::string s;
    for (int i = 0; s.size() < 150 * 1024; ++i) s += "old line " + std::to_string(i) + "\n";
    return s;
}();
const std::string kNew = "the new text\n" + std::string(70 * 1024, 'n') + "\n";
const std::string kOlderBackup = "a backup from an earlier save\n";

// Backup n from earlier saves.
std::string older_backup(unsigned n) { return n == 1 ? kOlderBackup : kOlderBackup + std::to_string(n) + "\n"; }

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Every path under `root`, relative to it.
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.insert(fs::relative(it->path(), root).string());
    return out;
}

struct Report {
    bool valid = false;
    bool saved = false;
    int modified = -1;
    std::string disk;
    long calls = -1;
    std::string failed;
    std::string lost; // what the file lost ("-": nothing), from replace kinds
};

// Reads the probe's line that starts with `tag`.
Report report(const fs::path& out, const std::string& tag) {
    const auto values = stowhold_test::probe_line(out, tag);
    Report r;
    r.valid = !values.empty();
    const auto get = [&](const char* key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    r.saved = get("saved") == "1";
    if (!get("modified").empty()) r.modified = std::stoi(get("modified"));
    r.disk = get("disk");
    if (!get("calls").empty()) r.calls = std::stol(get("calls"));
    r.failed = get("failed");
    r.lost = get("lost");
    return r;
}

enum class Target { File, NewFile, Link, ReadOnly, HardLinked };

struct Scenario {
    const char* name;
    // "atomic": write_atomic alone; "save": the lifecycle document's save (one
    // backup); "replaceK": replace_file alone, with K backups
    const char* kind;
    Target target;
    unsigned mode;
    bool older_backup;   // backups from earlier saves are there
    bool shared_temp;    // no data directory: backups go under the temporary directory
    bool named = false;  // the file system has no unnamed files

    unsigned keep() const {
        const std::string k = kind;
        return k == "atomic" ? 0 : k == "save" ? 1 : static_cast<unsigned>(std::stoul(k.substr(7)));
    }
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class StowholdSaveFaults : public ::testing::TestWithParam<Scenario> {
protected:
    testsupport::TempDir root;
    fs::path work = root / "work";
    fs::path file = work / "notes.txt";
    fs::path real = work / "real" / "target.txt";
    fs::path other = work / "other.txt"; // a second name of the file
    fs::path data = root / "data";
    fs::path tmp = root / "tmp";
    fs::path out = root / "probe.out";
    std::optional<ScopedEnv> data_env, home_env, tmp_env;
    mode_t old_umask = ::umask(022);
    std::string first_lost = "-"; // what the faulty save lost

    void SetUp() override {
        const Scenario& s = GetParam();
        data_env.emplace("XDG_DATA_HOME", s.shared_temp ? std::nullopt : std::optional(data.string()));
        home_env.emplace("HOME", s.shared_temp ? std::nullopt : std::optional((root / "home").string()));
        tmp_env.emplace("TMPDIR", tmp.string());
    }
    void TearDown() override { ::umask(old_umask); }

    // The file whose bytes the save replaces.
    fs::path content() const { return GetParam().target == Target::Link ? real : file; }
    bool existed() const { return GetParam().target != Target::NewFile; }
    fs::path backup(unsigned n = 1) const { return stowhold::backup_path(file, n); }

    void prepare() {
        const Scenario& s = GetParam();
        for (const auto& d : {work, data, tmp}) {
            fs::remove_all(d);
            fs::create_directories(d);
        }
        if (s.target == Target::Link) {
            fs::create_directories(real.parent_path());
            fs::create_symlink("real/target.txt", file);
        }
        if (existed()) {
            write_file(content(), kOld);
            ::chmod(content().c_str(), s.target == Target::ReadOnly ? 0444 : s.mode);
        }
        if (s.target == Target::HardLinked) fs::create_hard_link(file, other);
        if (s.older_backup) {
            stowhold::ensure_backup_dir(file);
            for (unsigned n = 1; n <= s.keep(); ++n) {
                write_file(backup(n), older_backup(n));
                ::chmod(backup(n).c_str(), 0600);
            }
        }
    }

    std::map<std::string, std::optional<std::string>> child_env() const {
        std::map<std::string, std::optional<std::string>> env{{"LD_PRELOAD", FAULT_SHIM}, {"TMPDIR", tmp.string()}};
        if (GetParam().named) env["FAULT_SHIM_NO_TMPFILE"] = "1";
        if (GetParam().shared_temp) {
            env["XDG_DATA_HOME"] = std::nullopt;
            env["HOME"] = std::nullopt;
        } else {
            env["XDG_DATA_HOME"] = data.string();
        }
        return env;
    }

    // The texts of backups 1 to keep (nullopt: none).
    std::vector<std::optional<std::string>> backups() const {
        std::vector<std::optional<std::string>> texts;
        for (unsigned n = 1; n <= GetParam().keep(); ++n)
            texts.push_back(fs::exists(backup(n)) ? std::optional(read_file(backup(n))) : std::nullopt);
        return texts;
    }

    // What the disk must look like whatever happened: no ".new", nothing
    // written beside the file, a link still a link, backups whole and private,
    // as they were or moved up with the old file as backup 1. `saved_before`:
    // a save of the new text may have happened before this one, so that the
    // file held the new text when it was backed up. `failed`: the call that
    // failed; a removal that failed may leave a hidden temporary file in the
    // backup folder (the next save removes it).
    void expect_nothing_stray(const std::string& where, bool saved, bool saved_before = false,
                              const std::string& failed = "") {
        const Scenario& s = GetParam();
        std::set<std::string> allowed{"notes.txt"};
        if (s.target == Target::Link) {
            allowed.insert("real");
            allowed.insert("real/target.txt");
            EXPECT_TRUE(fs::is_symlink(file)) << where;
        }
        if (s.target == Target::HardLinked) allowed.insert("other.txt");
        for (const auto& name : listing(work)) EXPECT_TRUE(allowed.count(name)) << where << ": stray " << name;

        // A copy that fails leaves the earlier backups as they were, and so
        // does a save that fails: the old text was not replaced, so it is no
        // version to keep.
        std::vector<std::optional<std::string>> before, moved_up;
        for (unsigned n = 1; n <= s.keep(); ++n) {
            before.push_back(s.older_backup ? std::optional(older_backup(n)) : std::nullopt);
            moved_up.push_back(n == 1 ? std::optional(kOld) : before[n - 2]);
        }
        const auto now = backups();
        const bool as_before = now == before;
        const bool new_one = saved && now == moved_up;
        const bool of_new_text = saved_before && !now.empty() && now[0] == kNew;
        EXPECT_TRUE(as_before || new_one || of_new_text) << where << ": the backups are neither as they were nor "
                                                         << "moved up with the old file as backup 1";
        std::set<fs::path> backup_paths;
        for (unsigned n = 1; n <= s.keep(); ++n) backup_paths.insert(backup(n));
        for (const fs::path& base : {data, tmp}) {
            for (const auto& name : listing(base)) {
                const fs::path p = base / name;
                if (fs::is_directory(fs::symlink_status(p))) {
                    EXPECT_EQ(mode_of(p) & 077, 0u) << where << ": backup folder open to others " << p;
                    continue;
                }
                const bool leftover = failed == "unlinkat" && p.parent_path() == backup().parent_path() &&
                                      p.filename().string().ends_with(stowhold::temporary_suffix);
                EXPECT_TRUE(backup_paths.count(p) || leftover) << where << ": stray " << p;
                EXPECT_EQ(mode_of(p) & 077, 0u) << where;
            }
        }
    }

    void expect_file_after(bool saved, const std::string& where, const std::string& lost = "-") {
        const Scenario& s = GetParam();
        if (s.target == Target::HardLinked) {
            // Only a save without a backup 1 to fall back on gives up the link.
            const bool link_lost = saved && lost.find("links") != std::string::npos;
            if (link_lost) {
                EXPECT_TRUE(read_file(other) == kOld) << where;
                EXPECT_NE(backups().front(), kOld) << where << ": the link was given up although the backup was made";
            } else {
                EXPECT_TRUE(fs::equivalent(file, other)) << where << ": the link is gone";
            }
        }
        if (saved) {
            EXPECT_TRUE(read_file(content()) == kNew) << where << ": the file does not hold the new text";
            // Copying the permissions is best effort: a failure leaves the
            // private mode of the new file, never anything wider.
            const unsigned mode = mode_of(content());
            const unsigned usual = existed() ? s.mode : 0644;
            EXPECT_TRUE(mode == usual || mode == 0600) << where << ": mode " << std::oct << mode;
        } else if (existed()) {
            EXPECT_TRUE(read_file(content()) == kOld) << where << ": the file changed";
            EXPECT_EQ(mode_of(content()), s.target == Target::ReadOnly ? 0444u : s.mode) << where;
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(content()))) << where;
        }
    }

    // The checks after the faulty save; returns the context for messages.
    std::string check_first(const Report& r, const std::string& where) {
        const Scenario& s = GetParam();
        EXPECT_TRUE(r.valid) << where;
        if (!r.valid) return where;
        const std::string context = where + " (" + r.failed + ")";
        first_lost = r.saved ? r.lost : "-";
        if (s.target == Target::ReadOnly) {
            EXPECT_FALSE(r.saved) << context;
        }
        expect_file_after(r.saved, context, r.lost);
        expect_nothing_stray(context, r.saved, false, r.failed);
        if (std::string(s.kind) == "save") {
            EXPECT_EQ(r.modified, r.saved ? 0 : 1) << context;
            EXPECT_EQ(r.disk, r.saved ? "new" : "old") << context;
        }
        return context;
    }

    // The checks after the same document saved again without the fault.
    void check_retry(const Report& r, const std::string& context) {
        const Scenario& s = GetParam();
        const bool read_only = s.target == Target::ReadOnly;
        ASSERT_TRUE(r.valid) << context;
        EXPECT_EQ(r.saved, !read_only) << context << ", saving again";
        // A save with nothing to write loses nothing more than the one before.
        expect_file_after(r.saved, context + ", saving again", first_lost != "-" ? first_lost : r.lost);
        expect_nothing_stray(context + ", saving again", r.saved, true);
        if (std::string(s.kind) == "save" && !read_only) {
            EXPECT_EQ(r.modified, 0) << context;
        }
    }

    // Runs the probe with the call `at` ("N" or "NAME:K") failing; `first` looks at its report and
    // the disk while the probe waits, `retry` after its fault-free save.
    template <class First, class Retry>
    void run(const std::string& at, int error, First first, Retry retry) {
        prepare();
        Child child({SAVE_PROBE, "fault", GetParam().kind, file.string(), at, std::to_string(error), kNew},
                    child_env(), out);
        ASSERT_TRUE(child.started());
        if (!child.wait_stopped()) {
            ADD_FAILURE() << "the probe ended before reporting, status " << child.wait();
            return;
        }
        first(report(out, "first"));
        child.resume();
        EXPECT_TRUE(child.exited_cleanly());
        retry(report(out, "retry"));
    }
};

TEST_P(StowholdSaveFaults, EveryFailingCallLeavesTheOldFileOrTheNewOne) {
    const Scenario& s = GetParam();
    // A save without faults, to count its calls.
    long calls = 0;
    run("0", 0, [&](const Report& r) {
        ASSERT_TRUE(r.valid);
        ASSERT_EQ(r.saved, s.target != Target::ReadOnly);
        calls = r.calls;
    }, [](const Report&) {});
    ASSERT_GT(calls, 0);

    int failed = 0, succeeded = 0;
    for (int error : {EIO, EINTR}) {
        for (long n = 1; n <= calls; ++n) {
            const std::string where = std::string(s.name) + ", call " + std::to_string(n) + " of " +
                                      std::to_string(calls) + " fails with " + std::strerror(error);
            std::string context = where;
            run(std::to_string(n), error, [&](const Report& r) {
                context = check_first(r, where);
                (r.saved ? succeeded : failed)++;
            }, [&](const Report& r) { check_retry(r, context); });
        }
    }
    std::printf("[fault points] %s: %ld file-system calls in a save; %ld faults injected (EIO/ENOSPC, EINTR): "
                "%d saves failed cleanly, %d succeeded\n",
                s.name, calls, 2 * calls, failed, succeeded);
}

// The smallest inputs of the faults this test found:
// - the metadata of the file, or of the link leading to it, cannot be read
//   (stat, lstat). That is no proof that the file does not exist; taking it
//   for one let a save replace a read-only file, give a private file the
//   permissions of a new one, and replace a link by a plain file;
// - the copy of the file to its backup fails (read): the earlier backup was
//   already deleted, so none was left.
TEST_P(StowholdSaveFaults, SmallestInputsOfFaultsFound) {
    for (const char* at : {"stat:1", "stat:2", "lstat:1", "lstat:2", "read:1"}) {
        const std::string where = std::string(GetParam().name) + ", " + at + " fails";
        std::string context = where;
        run(at, EIO, [&](const Report& r) { context = check_first(r, where); },
            [&](const Report& r) { check_retry(r, context); });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, StowholdSaveFaults,
    ::testing::Values(Scenario{"atomic write over a file", "atomic", Target::File, 0640, false, false},
                      Scenario{"atomic write of a new file", "atomic", Target::NewFile, 0644, false, false},
                      Scenario{"save with the first backup", "save", Target::File, 0640, false, false},
                      Scenario{"save of a private file over an earlier backup", "save", Target::File, 0600, true,
                               false},
                      Scenario{"save through a symbolic link", "save", Target::Link, 0644, true, false},
                      Scenario{"save with backups in the shared temporary folder", "save", Target::File, 0640,
                               false, true},
                      Scenario{"save of a new file", "save", Target::NewFile, 0644, false, false},
                      Scenario{"save of a hard-linked file", "replace1", Target::HardLinked, 0640, true, false},
                      Scenario{"save of a hard-linked file keeping three backups", "replace3", Target::HardLinked,
                               0640, true, false},
                      Scenario{"save keeping three backups", "replace3", Target::File, 0640, true, false},
                      Scenario{"save with named temporary files", "save", Target::File, 0640, true, false, true},
                      Scenario{"save of a new file with named temporary files", "save", Target::NewFile, 0644,
                               false, false, true},
                      Scenario{"save of a read-only file", "save", Target::ReadOnly, 0444, false, false}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// ---- a file system that is full

// A small tmpfs of its own (needs root), removed with the test.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& at, const std::string& options) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // Writes a filler file until the file system refuses more, then gives
    // back `spare` bytes.
    void fill(std::size_t spare) {
        const fs::path filler = at_ / "filler";
        fs::remove(filler);
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        if (!f) return;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {}
        std::fclose(f);
        const auto size = fs::file_size(filler);
        fs::resize_file(filler, size > spare ? size - spare : 0);
    }
    void empty() { fs::remove(at_ / "filler"); }

private:
    fs::path at_;
    bool mounted_ = false;
};

using Doc = stowhold::Document<stowhold_test::Text>;

class StowholdFullFileSystem : public ::testing::Test {
protected:
    testsupport::TempDir root;
    ScopedEnv data{"XDG_DATA_HOME", (root / "data").string()};
    fs::path mount_point = root / "small";
    fs::path file = mount_point / "notes.txt";

    Doc open(const std::string& text) {
        write_file(file, text);
        Doc doc(stowhold_test::Text{text});
        doc.set_path(file);
        return doc;
    }
    void expect_no_temporary() {
        fs::path temp = file;
        temp += ".new";
        EXPECT_FALSE(fs::exists(temp));
    }
};

// For every amount of free space from none to more than the new text needs:
// either the save fails, the file is intact and the document stays modified,
// or it succeeds and the file holds the new text. Once space is freed, the
// same document saves. A hard-linked file, written in place, the same: a
// write that runs out of space halfway is undone, and both names always hold
// the same text.
TEST_F(StowholdFullFileSystem, EveryFillLevelLeavesTheOldFileOrTheNewOne) {
    SmallFileSystem fs_small(mount_point, "size=512k,nr_inodes=64");
    if (!fs_small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string old_text = "old text\n" + std::string(20 * 1024, 'o') + "\n";
    const std::string new_text = "new text\n" + std::string(60 * 1024, 'n') + "\n";
    const fs::path other = mount_point / "other-name.txt";

    for (const bool linked : {false, true}) {
        const char* kind = linked ? "hard-linked file" : "file";
        int failed = 0, saved = 0, levels = 0;
        for (std::size_t spare = 0; spare <= 80 * 1024; spare += 2048, ++levels) {
            const std::string where = std::string(kind) + ", " + std::to_string(spare) + " bytes free";
            fs_small.empty();
            fs::remove(other);
            Doc doc = open(old_text);
            if (linked) fs::create_hard_link(file, other);
            doc.value_mut().body = new_text;
            fs_small.fill(spare);
            const auto result = doc.save();
            expect_no_temporary();
            if (linked) {
                EXPECT_TRUE(fs::equivalent(file, other)) << where;
            }
            if (result) {
                ++saved;
                EXPECT_EQ(read_file(file), new_text) << where;
                EXPECT_FALSE(doc.is_modified()) << where;
            } else {
                ++failed;
                EXPECT_EQ(result.error().io_error(), std::errc::no_space_on_device) << where;
                EXPECT_TRUE(read_file(file) == old_text) << where << ": the file changed";
                EXPECT_TRUE(doc.is_modified()) << where;
                EXPECT_EQ(doc.disk_text(), old_text) << where;
                fs_small.empty();
                ASSERT_TRUE(doc.save()) << where << ", after freeing space";
                EXPECT_EQ(read_file(file), new_text) << where;
                EXPECT_FALSE(doc.is_modified()) << where;
                expect_no_temporary();
            }
            if (linked) {
                EXPECT_TRUE(read_file(other) == read_file(file)) << where;
            }
        }
        EXPECT_GT(failed, 0) << kind;
        EXPECT_GT(saved, 0) << kind;
        std::printf("[fault points] full file system, %s: %d fill levels, %d saves refused for lack of space, %d "
                    "fitted\n",
                    kind, levels, failed, saved);
    }
}

// The backups' file system is full, the file's is not: the backup is best
// effort, so the save succeeds, and the earlier backup stays whole.
TEST_F(StowholdFullFileSystem, FullBackupFolderDoesNotStopTheSave) {
    SmallFileSystem fs_small(mount_point, "size=256k");
    if (!fs_small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    ScopedEnv backups("XDG_DATA_HOME", (mount_point / "data").string());
    const fs::path elsewhere = root / "notes.txt";
    write_file(elsewhere, "first");
    Doc doc(stowhold_test::Text{"first"});
    doc.set_path(elsewhere);
    doc.value_mut().body = "second";
    ASSERT_TRUE(doc.save());
    const fs::path backup = stowhold::backup_path(elsewhere, 1);
    ASSERT_EQ(read_file(backup), "first");

    fs_small.fill(0);
    doc.value_mut().body = std::string(64 * 1024, 't');
    ASSERT_TRUE(doc.save());
    EXPECT_FALSE(doc.is_modified());
    EXPECT_EQ(read_file(elsewhere), std::string(64 * 1024, 't'));
    doc.value_mut().body = "fourth";
    ASSERT_TRUE(doc.save()); // backs up 64 KB into no space at all
    EXPECT_EQ(read_file(elsewhere), "fourth");
    const std::string kept = read_file(backup);
    EXPECT_TRUE(kept == "first" || kept == "second") << "the backup holds " << kept.size() << " bytes";
    for (const auto& name : listing(backup.parent_path()))
        EXPECT_EQ(name, backup.filename().string()) << "a partial copy was left in the backup folder";
}

// Space is left but no inode for the temporary file.
TEST_F(StowholdFullFileSystem, NoInodeLeftForTheTemporaryFile) {
    SmallFileSystem fs_small(mount_point, "size=1m,nr_inodes=16");
    if (!fs_small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    Doc doc = open("old\n");
    int made = 0;
    for (; made < 64; ++made) {
        const fs::path p = mount_point / ("used" + std::to_string(made));
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) break;
        std::fclose(f);
    }
    ASSERT_LT(made, 64);
    doc.value_mut().body = "new\n";
    const auto result = doc.save();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().io_error(), std::errc::no_space_on_device);
    EXPECT_EQ(read_file(file), "old\n");
    EXPECT_TRUE(doc.is_modified());
    expect_no_temporary();
    fs::remove(mount_point / "used0");
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(read_file(file), "new\n");
    expect_no_temporary();
    std::printf("[fault points] no inode left: 1 refused save, 1 save after freeing one\n");
}

} // namespace
