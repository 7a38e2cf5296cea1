// Saves killed with SIGKILL. A helper process saves one document over and
// over and is killed at a random moment, a hundred times, and twelve times
// over large texts. After every kill the file is exactly one of the texts
// saved: never empty, partial, a mix or missing; backup 1 holds the text that
// the file's text replaced (or the file's own text, when the kill came between
// its backup and its replacement); and the next save leaves no temporary file
// beside the file or in the backup folder. Then a save is killed just before
// each of its file-system calls in turn: every time, the text it was to
// replace is in the file or in backup 1, the file is whole (a write in place
// aside, which backup 1 covers), and the next save leaves nothing behind.
// Each on file systems with and without unnamed files.

#include "child.hpp"
#include "crash_texts.hpp"
#include "probe_report.hpp"
#include "stowhold/atomic_write.hpp"
#include "stowhold/backup.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {
namespace fs = std::filesystem;
using stowhold_test::Child;
using stowhold_test::crash_text;
using stowhold_test::crash_text_number;
using testsupport::read_file;
using testsupport::write_file;

// Waits until the probe has written `word`.
bool wrote(const fs::path& out, const char* word) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (read_file(out).find(word) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// The temporary files of saves in `dir` (beside the file, or in its backup
// folder), and the space they take of their own (a second name of a backup
// takes none).
struct Leftovers {
    int files = 0;
    std::uintmax_t bytes = 0;
};
Leftovers leftovers(const fs::path& dir) {
    Leftovers found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (!it->path().filename().string().ends_with(stowhold::temporary_suffix)) continue;
        ++found.files;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && st.st_nlink == 1) found.bytes += st.st_size;
    }
    return found;
}
Leftovers leftovers_of(const fs::path& file) {
    const Leftovers beside = leftovers(file.parent_path());
    const Leftovers backups = leftovers(stowhold::backup_path(file, 1).parent_path());
    return {beside.files + backups.files, beside.bytes + backups.bytes};
}

// Whether `child` has a temporary file open in `dir`: named, or unnamed yet.
bool writing_in(const Child& child, const fs::path& dir) {
    for (const auto& open : child.open_files()) {
        if (!open.starts_with(dir.string() + "/")) continue;
        if (open.ends_with(" (deleted)") || open.ends_with(stowhold::temporary_suffix)) return true;
    }
    return false;
}

std::string mb(std::uintmax_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20) + " MB"; }

std::map<std::string, std::optional<std::string>> shim_env(bool named) {
    std::map<std::string, std::optional<std::string>> env{{"LD_PRELOAD", FAULT_SHIM}};
    if (named) env["FAULT_SHIM_NO_TMPFILE"] = "1";
    return env;
}

struct Temporaries {
    const char* name;
    bool named; // the file system has no unnamed files (the shim refuses them)
};
void PrintTo(const Temporaries& t, std::ostream* os) { *os << t.name; }

class StowholdCrashConsistency : public ::testing::TestWithParam<Temporaries> {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    fs::path file = dir / "notes.txt";

    // Kills a saving process `kills` times over texts of at least `least`
    // bytes, each at a random moment of its first save or (every other kill)
    // of its second. How long a save takes is measured as it goes, as the
    // machine may be busy. Where no kill has yet come while a temporary file
    // was being written (a slow machine, a sanitizer's runtime: most of a
    // save's time goes elsewhere), up to three times as many kills are made.
    void kill_loop(int kills, std::size_t least) {
        const bool named = GetParam().named;
        write_file(file, crash_text(0, least));
        const fs::path backup = stowhold::backup_path(file, 1);

        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> share(0.0, 1.0);
        std::chrono::steady_clock::duration save_time = std::chrono::milliseconds(1);

        constexpr unsigned long kRange = 1000000; // texts one run can save, at most
        unsigned long previous = 0;
        std::optional<unsigned long> backup_before;
        int changed = 0, mid_save = 0, leaving = 0;
        Leftovers most;
        int kill = 0;
        for (; kill < kills || (mid_save == 0 && kill < 3 * kills); ++kill) {
            const unsigned long first = (kill + 1) * kRange;
            const std::string where = "kill " + std::to_string(kill + 1) + " (seed " + std::to_string(seed) + ")";
            Child child({SAVE_PROBE, "loop", file.string(), std::to_string(first), std::to_string(least)},
                        shim_env(named), dir / "probe.out");
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(wrote(dir / "probe.out", "ready")) << where;
            if (kill % 2 == 1) {
                const auto start = std::chrono::steady_clock::now();
                ASSERT_TRUE(wrote(dir / "probe.out", "saved")) << where;
                save_time = std::chrono::steady_clock::now() - start;
            }
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(save_time * share(random)));
            mid_save += writing_in(child, dir.path());
            child.kill();
            const int status = child.wait();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << where << ": the saving process ended by itself, status " << status;

            const std::string text = read_file(file);
            const auto number = crash_text_number(text, least);
            ASSERT_TRUE(number.has_value()) << where << ": the file holds " << text.size()
                                            << " bytes that are no text saved";
            ASSERT_TRUE(*number == previous || (*number >= first && *number < first + kRange))
                << where << ": the file holds text " << *number << ", saved by no run that could";

            // Backup 1 holds what the file's text replaced, or the file's own
            // text when the kill came after the backup of a save that did not
            // replace it. Found by this test: the copy became backup 1 only
            // after the file was replaced, so a kill in between left backup 1
            // a text two saves old, the replaced one only in a hidden copy.
            std::optional<unsigned long> in_backup;
            if (fs::exists(backup)) {
                in_backup = crash_text_number(read_file(backup), least);
                ASSERT_TRUE(in_backup.has_value()) << where << ": backup 1 is no whole text";
            }
            const std::optional<unsigned long> replaced =
                *number == previous ? backup_before : std::optional(*number == first ? previous : *number - 1);
            EXPECT_TRUE(in_backup == replaced || in_backup == *number)
                << where << ": the file holds text " << *number << ", backup 1 "
                << (in_backup ? std::to_string(*in_backup) : "nothing") << ", not the text replaced";
            changed += *number != previous;
            previous = *number;
            backup_before = in_backup;

            const Leftovers left = leftovers_of(file);
            leaving += left.files > 0;
            if (left.bytes > most.bytes || left.files > most.files) most = left;
        }
        EXPECT_GT(changed, 0) << "no save finished between the kills";
        EXPECT_GT(mid_save, 0) << "no kill came while a save was writing";

        // The next save removes what the killed ones left.
        stowhold::ReplaceOptions options;
        options.backups = 1;
        const stowhold::Replaced next = stowhold::replace_file(file, crash_text(1, least), options);
        ASSERT_FALSE(next.error) << next.error.message();
        EXPECT_EQ(crash_text_number(read_file(backup), least), previous);
        const Leftovers after = leftovers_of(file);
        EXPECT_EQ(after.files, 0) << "temporary files of killed saves are left: " << mb(after.bytes);
        std::printf("[kills] %d kills of a process saving texts of %s and more, %s (seed %u): the file always held "
                    "one whole saved text and backup 1 the text it replaced; it changed between %d of them, %d "
                    "kills came while a temporary file was open; %d kills left temporary files (at most %d taking %s "
                    "of their own at once), %d left after the next save\n",
                    kill, mb(least).c_str(), GetParam().name, seed, changed, mid_save, leaving, most.files,
                    mb(most.bytes).c_str(), after.files);
    }
};

TEST_P(StowholdCrashConsistency, EveryKillLeavesOneWholeSavedText) { kill_loop(100, 0); }

// Twelve kills of saves of 80 MB once left four temporary files of that size
// that nothing ever removed. 16 MB here, unless STOWHOLD_LARGE_SAVE_MB says
// otherwise (the machine is shared by the whole suite).
TEST_P(StowholdCrashConsistency, KilledLargeSavesLeaveNothingAfterTheNextSave) {
    const char* mb = std::getenv("STOWHOLD_LARGE_SAVE_MB");
    const std::size_t size = mb && std::atoi(mb) > 0 ? static_cast<std::size_t>(std::atoi(mb)) : 16;
    kill_loop(12, size << 20);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, StowholdCrashConsistency,
                         ::testing::Values(Temporaries{"unnamed temporary files", false},
                                           Temporaries{"named temporary files", true}),
                         [](const auto& info) { return info.param.named ? "Named" : "Unnamed"; });

// ---- a crash at every step of a save

const std::string kOld = [] {
    std::string s;
    for (int i = 0; s.size() < 150 * 1024; ++i) s += "old line " + std::to_string(i) + "\n";
    return s;
}();
const std::string kNew = "the new text\n" + std::string(70 * 1024, 'n') + "\n"; // shorter: a write in place cuts
const std::string kNext = "the text of the save after the crash\n";
std::string older_backup(unsigned n) { return "a backup from an earlier save, " + std::to_string(n) + "\n"; }

struct CrashScenario {
    const char* name;
    const char* kind; // as the save probe takes it: "save" (one backup) or "replaceK" (K backups)
    bool existed;
    bool hard_linked;
    bool named;

    unsigned keep() const { return std::string(kind) == "save" ? 1 : std::stoul(std::string(kind).substr(7)); }
};
void PrintTo(const CrashScenario& s, std::ostream* os) { *os << s.name; }

class StowholdCrashPoints : public ::testing::TestWithParam<CrashScenario> {
protected:
    testsupport::TempDir root;
    fs::path work = root / "work";
    fs::path file = work / "notes.txt";
    fs::path other = work / "other.txt"; // a second name of the file
    fs::path data = root / "data";
    fs::path out = root / "probe.out";
    testsupport::ScopedEnv data_env{"XDG_DATA_HOME", data.string()};

    fs::path backup(unsigned n) const { return stowhold::backup_path(file, n); }
    std::optional<std::string> backup_text(unsigned n) const {
        return fs::exists(backup(n)) ? std::optional(read_file(backup(n))) : std::nullopt;
    }

    void prepare() {
        const CrashScenario& s = GetParam();
        fs::remove_all(work);
        fs::remove_all(data);
        fs::create_directories(work);
        if (s.existed) {
            write_file(file, kOld);
            fs::permissions(file, fs::perms(0640));
        }
        if (s.hard_linked) fs::create_hard_link(file, other);
        stowhold::ensure_backup_dir(file);
        for (unsigned n = 1; n <= s.keep(); ++n) write_file(backup(n), older_backup(n));
    }

    // Runs a save that is killed just before its file-system call `n` (0: a
    // save that is not killed; returns the number of its calls).
    long run(long n) {
        auto env = shim_env(GetParam().named);
        env["XDG_DATA_HOME"] = data.string();
        Child child({SAVE_PROBE, "fault", GetParam().kind, file.string(), std::to_string(n), n ? "-9" : "0", kNew},
                    env, out);
        EXPECT_TRUE(child.started());
        if (n > 0) {
            EXPECT_FALSE(child.wait_stopped()) << "call " << n << ": the save was not killed";
            const int status = child.wait();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "call " << n << ": status " << status;
            return n;
        }
        EXPECT_TRUE(child.wait_stopped());
        const auto first = stowhold_test::probe_line(out, "first");
        EXPECT_EQ(first.count("saved") ? first.at("saved") : "", "1");
        child.resume();
        EXPECT_TRUE(child.exited_cleanly());
        return first.count("calls") ? std::stol(first.at("calls")) : 0;
    }
};

TEST_P(StowholdCrashPoints, EveryCallOfASaveIsACrashPoint) {
    const CrashScenario& s = GetParam();
    prepare();
    const long calls = run(0);
    ASSERT_GT(calls, 0);

    int old_text = 0, new_text = 0, partial = 0, leaving = 0;
    for (long n = 1; n <= calls; ++n) {
        const std::string where = std::string(s.name) + ", killed before call " + std::to_string(n) + " of " +
                                  std::to_string(calls);
        prepare();
        run(n);
        const bool there = fs::exists(file);
        const std::string text = there ? read_file(file) : std::string();
        const auto backup1 = backup_text(1);
        if (s.existed) {
            ASSERT_TRUE(there) << where << ": the file is gone";
            EXPECT_TRUE(text == kOld || backup1 == kOld)
                << where << ": the text replaced is neither in the file nor in backup 1";
            // Only a write in place leaves a file that is neither, covered by backup 1.
            EXPECT_TRUE(text == kOld || text == kNew || s.hard_linked) << where << ": the file is no whole text";
            if (text == kNew) {
                EXPECT_EQ(backup1, kOld) << where << ": the file was replaced without its backup";
            }
        } else {
            EXPECT_TRUE(!there || text == kNew) << where << ": a new file that is no whole text";
        }
        if (s.hard_linked) {
            EXPECT_TRUE(fs::equivalent(file, other)) << where << ": the link is gone";
        }
        old_text += there && text == kOld;
        new_text += text == kNew;
        partial += there && text != kOld && text != kNew;
        leaving += leftovers_of(file).files > 0;

        // The next save: whole, backed up, and nothing left anywhere.
        stowhold::ReplaceOptions options;
        options.backups = s.keep();
        const stowhold::Replaced next = stowhold::replace_file(file, kNext, options);
        ASSERT_FALSE(next.error) << where << ": the next save failed: " << next.error.message();
        EXPECT_EQ(read_file(file), kNext) << where;
        if (there) {
            EXPECT_EQ(backup_text(1), text) << where << ": the next save did not back up what it replaced";
        }
        if (s.hard_linked) {
            EXPECT_EQ(read_file(other), kNext) << where;
        }
        const Leftovers left = leftovers_of(file);
        EXPECT_EQ(left.files, 0) << where << ": the next save left temporary files of the killed one";
    }
    std::printf("[crash points] %s: killed before each of the %ld file-system calls of a save: the file held the "
                "old text %d times, the new %d, a part of the new with the old in backup 1 %d; %d kills left "
                "temporary files, none was left after the next save\n",
                s.name, calls, old_text, new_text, partial, leaving);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, StowholdCrashPoints,
    ::testing::Values(CrashScenario{"save with a backup", "save", true, false, false},
                      CrashScenario{"save keeping three backups", "replace3", true, false, false},
                      CrashScenario{"save of a new file", "save", false, false, false},
                      CrashScenario{"save of a hard-linked file", "replace1", true, true, false},
                      CrashScenario{"save with a backup, named temporary files", "save", true, false, true},
                      CrashScenario{"save of a new file, named temporary files", "save", false, false, true}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
