// Saving while the file layer's system calls fail, in this process and on
// every system: the fault hook makes the n-th call of a save fail, for every n
// from 1 to the number of calls a fault-free save makes (with an input/output
// error, and with "disk full" for writes). After each:
//   - the save reports failure and the file is byte-identical to before, or
//     it reports success and the file holds the new text; a hard-linked
//     file's other name holds what the file holds, unless the save says the
//     link was lost;
//   - nothing is left beside the file, and the backups are as they were or
//     moved up by one with the whole old file as backup 1; only a removal
//     that failed leaves a temporary file in the backup folder, and the next
//     save removes it;
//   - a failed save leaves the document modified with the old disk text;
//   - the next save, without the fault, succeeds.
// The same for a journal written over an earlier one.

#include "../src/fault_hook.hpp"
#include "stowhold/atomic_write.hpp"
#include "stowhold/backup.hpp"
#include "stowhold/journal.hpp"
#include "stowhold/lifecycle.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

#ifdef _WIN32
constexpr const char* kSystem = "Windows";
#else
constexpr const char* kSystem = "Linux";
#endif

// Counts the file layer's calls on this thread while it lives, and makes the
// n-th fail (none for 0).
class Faults {
public:
    explicit Faults(long fail_at) : fail_at_(fail_at) {
        stowhold::platform::set_fault_hook([this](std::string_view call) -> std::error_code {
            if (++calls_ != fail_at_) return {};
            failed_ = call;
            // A write finds the disk full; anything else fails as a device would.
            const bool write = call == "write" || call == "pwrite" || call == "WriteFile";
            return std::make_error_code(write ? std::errc::no_space_on_device : std::errc::io_error);
        });
    }
    ~Faults() { stowhold::platform::set_fault_hook({}); }
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;

    long calls() const { return calls_; }
    const std::string& failed() const { return failed_; }

private:
    long fail_at_;
    long calls_ = 0;
    std::string failed_;
};

bool is_removal(const std::string& call) { return call == "unlinkat" || call == "unlink" || call == "DeleteFileW"; }

// Longer than one copy buffer, so that a backup takes several reads and writes.
const std::string kOld = [] {
    std::string s;
    for (int i = 0; s.size() < 150 * 1024; ++i) s += "old line " + std::to_string(i) + "\n";
    return s;
}();
const std::string kNew = "the new text\n" + std::string(70 * 1024, 'n') + "\n";

std::string older_backup(unsigned n) { return "a backup from an earlier save " + std::to_string(n) + "\n"; }

// The names in a folder and below it, relative to it.
std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        out.insert(fs::relative(it->path(), root).generic_string());
    return out;
}

void empty_folder(const fs::path& dir) {
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

enum class Kind { Atomic, Save, Replace };

struct Scenario {
    const char* name;
    Kind kind;
    unsigned keep;       // backups kept
    bool existed;        // the file is there before the save
    bool older_backups;  // and backups of earlier saves
    bool hard_linked = false;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

struct Outcome {
    bool saved = false;
    bool lost_links = false; // the file lost its other names (hard links)
};

using Doc = stowhold::Document<stowhold_test::Text>;

class StowholdSaveFaultHook : public ::testing::TestWithParam<Scenario> {
protected:
    testsupport::TempDir root;
    fs::path work = root / "work";
    fs::path file = work / "notes.txt";
    fs::path other = work / "other.txt"; // a second name of the file
    fs::path data = root / "data";
    testsupport::ScopedEnv data_env{testsupport::kDataHomeVariable, data.string()};

    fs::path backup(unsigned n) const { return stowhold::backup_path(file, n); }

    void prepare() {
        const Scenario& s = GetParam();
        empty_folder(work);
        empty_folder(data);
        if (s.existed) write_file(file, kOld);
        if (s.hard_linked) fs::create_hard_link(file, other);
        if (s.older_backups) {
            stowhold::ensure_backup_dir(file);
            for (unsigned n = 1; n <= s.keep; ++n) write_file(backup(n), older_backup(n));
        }
    }

    std::vector<std::optional<std::string>> backups() const {
        std::vector<std::optional<std::string>> texts;
        for (unsigned n = 1; n <= GetParam().keep; ++n)
            texts.push_back(fs::exists(backup(n)) ? std::optional(read_file(backup(n))) : std::nullopt);
        return texts;
    }

    void expect_file(const Outcome& o, const std::string& where) {
        const Scenario& s = GetParam();
        if (o.saved)
            EXPECT_TRUE(read_file(file) == kNew) << where << ": the file does not hold the new text";
        else if (s.existed)
            EXPECT_TRUE(read_file(file) == kOld) << where << ": the file changed";
        else
            EXPECT_FALSE(fs::exists(file)) << where;
        if (s.hard_linked) {
            if (o.saved && o.lost_links)
                EXPECT_TRUE(read_file(other) == kOld) << where;
            else
                EXPECT_TRUE(fs::equivalent(file, other)) << where << ": the link is gone";
        }
    }

    // `failed`: the call that failed, if one did; `again`: after a second save.
    void expect_nothing_stray(const Outcome& o, const std::string& where, const std::string& failed, bool again) {
        const Scenario& s = GetParam();
        std::set<std::string> allowed{"notes.txt"};
        if (s.hard_linked) allowed.insert("other.txt");
        for (const auto& name : listing(work)) EXPECT_TRUE(allowed.count(name)) << where << ": stray " << name;

        std::vector<std::optional<std::string>> before, moved_up;
        for (unsigned n = 1; n <= s.keep; ++n) {
            before.push_back(s.older_backups ? std::optional(older_backup(n)) : std::nullopt);
            moved_up.push_back(n == 1 ? std::optional(kOld) : before[n - 2]);
        }
        const auto now = backups();
        // A backup is best effort: a save may succeed without one.
        const bool as_before = now == before;
        const bool new_one = s.existed && (o.saved || again) && now == moved_up;
        EXPECT_TRUE(as_before || new_one) << where << ": the backups are neither as they were nor moved up with the "
                                          << "old file as backup 1";
        std::set<fs::path> kept;
        for (unsigned n = 1; n <= s.keep; ++n) kept.insert(backup(n));
        for (const auto& name : listing(data)) {
            const fs::path p = data / name;
            if (fs::is_directory(p)) continue;
            const bool leftover = !again && is_removal(failed) && p.parent_path() == backup(1).parent_path() &&
                                  name.ends_with(stowhold::temporary_suffix);
            EXPECT_TRUE(kept.count(p) || leftover) << where << ": stray " << name;
        }
    }

    // Saves the new text as the scenario says, the hook armed to fail call
    // `fail_at`; then again, without the fault. The number of calls counted.
    long run(long fail_at, const std::string& where, int& failed, int& succeeded) {
        const Scenario& s = GetParam();
        prepare();
        std::optional<Doc> doc;
        if (s.kind == Kind::Save) {
            doc.emplace(stowhold_test::Text{s.existed ? kOld : std::string()});
            doc->set_path(file);
            doc->value_mut().body = kNew;
        }
        const auto save = [&] {
            Outcome o;
            if (s.kind == Kind::Atomic) {
                o.saved = !stowhold::write_atomic(file, kNew);
            } else if (s.kind == Kind::Save) {
                o.saved = doc->save().ok();
            } else {
                stowhold::ReplaceOptions options;
                options.backups = s.keep;
                const stowhold::Replaced replaced = stowhold::replace_file(file, kNew, options);
                o.saved = !replaced.error;
                o.lost_links = replaced.not_kept.hard_links;
            }
            return o;
        };

        Outcome first;
        long calls = 0;
        std::string failed_call;
        {
            Faults faults(fail_at);
            first = save();
            calls = faults.calls();
            failed_call = faults.failed();
        }
        const std::string context = where + (failed_call.empty() ? "" : " (" + failed_call + ")");
        (first.saved ? succeeded : failed)++;
        expect_file(first, context);
        expect_nothing_stray(first, context, failed_call, false);
        if (doc) {
            EXPECT_EQ(doc->is_modified(), !first.saved) << context;
            EXPECT_TRUE(doc->disk_text() == (first.saved ? kNew : (s.existed ? kOld : std::string()))) << context;
        }

        const Outcome again = save();
        EXPECT_TRUE(again.saved) << context << ", saving again";
        // A save with nothing to write loses nothing more than the one before.
        expect_file({again.saved, first.lost_links || again.lost_links}, context + ", saving again");
        expect_nothing_stray(again, context + ", saving again", "", true);
        if (doc) {
            EXPECT_FALSE(doc->is_modified()) << context << ", saving again";
        }
        return calls;
    }
};

TEST_P(StowholdSaveFaultHook, EveryFailingCallLeavesTheOldFileOrTheNewOne) {
    const Scenario& s = GetParam();
    int failed = 0, succeeded = 0;
    const long calls = run(0, std::string(s.name) + ", without faults", failed, succeeded);
    ASSERT_EQ(failed, 0) << "a save without faults failed";
    ASSERT_GT(calls, 0) << "the file layer was never asked";

    failed = succeeded = 0;
    for (long n = 1; n <= calls; ++n) {
        run(n, std::string(s.name) + ", call " + std::to_string(n) + " of " + std::to_string(calls) + " fails", failed,
            succeeded);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(failed, 0) << "no fault made a save fail";
    std::printf("[fault points] %s, in process (%s): %ld file-layer calls in a save, each made to fail: %d saves "
                "failed cleanly, %d succeeded\n",
                s.name, kSystem, calls, failed, succeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, StowholdSaveFaultHook,
    ::testing::Values(Scenario{"atomic write over a file", Kind::Atomic, 0, true, false},
                      Scenario{"atomic write of a new file", Kind::Atomic, 0, false, false},
                      Scenario{"save with the first backup", Kind::Save, 1, true, false},
                      Scenario{"save over an earlier backup", Kind::Save, 1, true, true},
                      Scenario{"save of a new file", Kind::Save, 1, false, false},
                      Scenario{"save keeping three backups", Kind::Replace, 3, true, true},
                      Scenario{"save of a hard-linked file", Kind::Replace, 1, true, true, true}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// ---- the journal

stowhold::JournalEntry journal_of(const std::string& text) {
    stowhold::JournalEntry entry;
    entry.file = "notes.txt";
    entry.kept_unix = 1765000000;
    entry.base = kOld;
    entry.text = text;
    return entry;
}

std::optional<std::string> journal_text(const fs::path& journal) {
    if (!fs::exists(journal)) return std::nullopt;
    const auto entry = stowhold::decode_journal(read_file(journal));
    return entry ? std::optional(entry->text) : std::optional<std::string>("a torn journal");
}

// A journal kept over an earlier one, or into a new slot: either the new one
// is whole under the slot's name, or the earlier one (or none) is; nothing
// else is left in the folder, and keeping it again succeeds.
TEST(StowholdJournalFaultHook, EveryFailingCallLeavesTheOldJournalOrTheNewOne) {
    testsupport::TempDir dir;
    auto session = stowhold::JournalSession::start(dir / "state" / "app");
    ASSERT_TRUE(session);
    const fs::path journal = session->folder() / "1.journal";
    const std::string earlier = "k earlier\n", later = "k later\n" + kNew;

    for (const bool over : {true, false}) {
        const char* name = over ? "journal kept over an earlier one" : "journal kept into a new slot";
        const auto keep = [&](long fail_at, std::string* failed_call) {
            session->drop(1);
            if (over) {
                EXPECT_FALSE(session->keep(1, journal_of(earlier)));
            }
            Faults faults(fail_at);
            const bool kept = !session->keep(1, journal_of(later));
            if (failed_call) *failed_call = faults.failed();
            return std::pair(kept, faults.calls());
        };
        const long calls = keep(0, nullptr).second;
        ASSERT_GT(calls, 0);
        int failed = 0, succeeded = 0;
        for (long n = 1; n <= calls; ++n) {
            std::string failed_call;
            const bool kept = keep(n, &failed_call).first;
            const std::string where =
                std::string(name) + ", call " + std::to_string(n) + " of " + std::to_string(calls) + " fails (" +
                failed_call + ")";
            (kept ? succeeded : failed)++;
            const auto found = journal_text(journal);
            if (kept)
                EXPECT_EQ(found, later) << where;
            else
                EXPECT_EQ(found, over ? std::optional(earlier) : std::nullopt) << where;
            for (const auto& entry : fs::directory_iterator(session->folder()))
                EXPECT_EQ(entry.path().filename(), journal.filename()) << where << ": stray";
            EXPECT_FALSE(session->keep(1, journal_of(later))) << where << ", keeping it again";
            EXPECT_EQ(journal_text(journal), later) << where << ", keeping it again";
        }
        EXPECT_GT(failed, 0) << name;
        std::printf("[fault points] %s, in process (%s): %ld file-layer calls, each made to fail: %d failed "
                    "cleanly, %d succeeded\n",
                    name, kSystem, calls, failed, succeeded);
    }
}

// Only the thread that armed the hook is counted: another thread's calls
// neither shift the numbering nor fail.
TEST(StowholdFaultHook, CountsOnlyTheArmingThread) {
    testsupport::TempDir dir;
    const fs::path file = dir / "notes.txt";
    {
        Faults counting(0);
        ASSERT_FALSE(stowhold::write_atomic(file, "one"));
        ASSERT_GT(counting.calls(), 0);
    }
    Faults faults(1); // the arming thread's first call fails, no other's
    std::error_code beside;
    std::thread other([&] { beside = stowhold::write_atomic(dir / "other.txt", "two"); });
    other.join();
    EXPECT_FALSE(beside);
    EXPECT_EQ(faults.calls(), 0);
    EXPECT_TRUE(stowhold::write_atomic(file, "three"));
    EXPECT_FALSE(faults.failed().empty());
    EXPECT_EQ(read_file(file), "one");
}

} // namespace
