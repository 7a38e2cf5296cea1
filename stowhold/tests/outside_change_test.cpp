// Another program changes the file while the editor saves it. A helper
// process opens the file as the editor does and saves; its save stops itself
// once the new text is written, just before the file is checked and
// replaced, and this test (the other program) changes the file then. The save
// must not write over what it has not seen: it fails as a change on disk,
// leaves the other program's file and the backup alone, and the next poll
// reports the conflict; the user's "overwrite" then replaces it.
// The same with a document that could not watch its file at all.

#include "child.hpp"
#include "probe_report.hpp"
#include "stowhold/atomic_write.hpp"
#include "stowhold/backup.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;
using stowhold_test::Child;
using testsupport::read_file;
using testsupport::write_file;

std::map<std::string, std::string> report(const fs::path& out, const std::string& tag) {
    return stowhold_test::probe_line(out, tag);
}

// The temporary files of saves in `dir`.
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(stowhold::temporary_suffix)) out.push_back(name);
    }
    return out;
}

bool is_pipe(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

const std::string kOld = "the text the editor opened\n";
const std::string kNew = "the editor's new text\n";
const std::string kOlderBackup = "a backup from an earlier save\n";

enum class Outcome {
    Refused,   // the save is refused as a change on disk; overwriting works
    Saved,     // nothing was lost by saving: the save goes on
    NotRegular // no regular file any more: never replaced
};

struct Change {
    const char* name;
    bool file_at_open; // whether the file exists when the editor opens it
    void (*make)(const fs::path& file);
    std::string outside; // what the file holds afterwards ("" for a pipe, or nothing)
    Outcome outcome;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

const std::string kTheirs = "another program's text, longer than the editor's\n";
const std::string kTheirsSameSize = "the other program's texts\n"; // as long as kOld

const Change kChanges[] = {
    {"rewritten in place", true, [](const fs::path& f) { write_file(f, kTheirs); }, kTheirs, Outcome::Refused},
    {"rewritten in place, same size", true, [](const fs::path& f) { write_file(f, kTheirsSameSize); },
     kTheirsSameSize, Outcome::Refused},
    {"saved over by renaming", true,
     [](const fs::path& f) {
         write_file(f.parent_path() / "theirs.tmp", kTheirs);
         fs::rename(f.parent_path() / "theirs.tmp", f);
     },
     kTheirs, Outcome::Refused},
    {"made where there was none", false, [](const fs::path& f) { write_file(f, kTheirs); }, kTheirs,
     Outcome::Refused},
    {"rewritten with the same bytes", true, [](const fs::path& f) { write_file(f, kOld); }, kOld, Outcome::Saved},
    {"replaced by a named pipe", true,
     [](const fs::path& f) {
         fs::remove(f);
         ::mkfifo(f.c_str(), 0600);
     },
     "", Outcome::NotRegular},
};

class StowholdOutsideChange : public ::testing::TestWithParam<Change> {
protected:
    testsupport::TempDir root;
    fs::path work = root / "work";
    fs::path file = work / "notes.txt";
    fs::path data = root / "data";
    fs::path out = root / "probe.out";
    testsupport::ScopedEnv data_env{"XDG_DATA_HOME", data.string()};

    void SetUp() override {
        fs::create_directories(work);
        if (GetParam().file_at_open) write_file(file, kOld);
        stowhold::ensure_backup_dir(file);
        write_file(stowhold::backup_path(file, 1), kOlderBackup);
    }

    std::map<std::string, std::optional<std::string>> env() const {
        return {{"XDG_DATA_HOME", data.string()}, {"LD_PRELOAD", FAULT_SHIM}};
    }

    // After the save the change came in: the disk, then the user's overwrite.
    void check(Child& child, const std::string& where) {
        const Change& c = GetParam();
        ASSERT_TRUE(child.wait_stopped()) << where << ": the probe ended early, status " << child.wait();
        const auto first = report(out, "first");
        const auto poll = report(out, "poll");
        const fs::path backup = stowhold::backup_path(file, 1);
        switch (c.outcome) {
        case Outcome::Refused:
            EXPECT_EQ(first.at("saved"), "0") << where;
            EXPECT_EQ(first.at("kind"), "changed") << where;
            EXPECT_EQ(first.at("modified"), "1") << where;
            EXPECT_EQ(first.at("disk"), "old") << where;
            EXPECT_TRUE(read_file(file) == c.outside) << where << ": the other program's file was written over";
            EXPECT_EQ(poll.at("change"), "conflict") << where << ": the refused save is not reported as a conflict";
            EXPECT_EQ(read_file(backup), kOlderBackup) << where << ": a refused save touched the backup";
            break;
        case Outcome::Saved:
            EXPECT_EQ(first.at("saved"), "1") << where;
            EXPECT_EQ(read_file(file), kNew) << where;
            EXPECT_EQ(read_file(backup), kOld) << where;
            break;
        case Outcome::NotRegular:
            EXPECT_EQ(first.at("saved"), "0") << where;
            EXPECT_EQ(first.at("kind"), "io") << where;
            EXPECT_TRUE(is_pipe(file)) << where << ": the pipe was replaced";
            EXPECT_EQ(read_file(backup), kOlderBackup) << where;
            break;
        }
        EXPECT_TRUE(temporaries(work).empty()) << where << ": a temporary file was left";

        child.resume();
        ASSERT_TRUE(child.exited_cleanly()) << where;
        const auto overwrite = report(out, "overwrite");
        if (c.outcome == Outcome::NotRegular) {
            EXPECT_EQ(overwrite.at("saved"), "0") << where;
            EXPECT_TRUE(is_pipe(file)) << where;
        } else {
            // The user chose to overwrite the version the conflict showed.
            EXPECT_EQ(overwrite.at("saved"), "1") << where;
            EXPECT_EQ(overwrite.at("modified"), "0") << where;
            EXPECT_EQ(read_file(file), kNew) << where;
            if (c.outcome == Outcome::Refused) {
                EXPECT_EQ(read_file(backup), c.outside) << where << ": the overwritten version is not backed up";
            }
        }
        EXPECT_TRUE(temporaries(work).empty()) << where;
    }
};

TEST_P(StowholdOutsideChange, BetweenTheStartOfASaveAndItsRename) {
    const Change& c = GetParam();
    Child child({SAVE_PROBE, "pause", file.string(), kNew}, env(), out);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_stopped()) << "the probe ended before its save paused";
    ASSERT_NE(read_file(out).find("paused"), std::string::npos);
    // The new text waits beside the file, with no name yet.
    EXPECT_TRUE(temporaries(work).empty());
    const auto open = child.open_files();
    EXPECT_TRUE(std::any_of(open.begin(), open.end(), [&](const std::string& f) {
        return f.starts_with(work.string() + "/") && f.ends_with(" (deleted)");
    })) << "the new text is not waiting beside the file";
    c.make(file);
    child.resume();
    check(child, std::string(c.name) + ", during the save");
}

// The folder's watch could not be set up, so no poll ever notices the change
// by itself: the save still refuses to write over it.
TEST_P(StowholdOutsideChange, WithNoWatcherAtAll) {
    const Change& c = GetParam();
    Child child({SAVE_PROBE, "unwatched", file.string(), kNew}, env(), out);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_stopped()) << "the probe ended before it opened the file";
    const auto opened = report(out, "opened");
    ASSERT_EQ(opened.at("watching"), "0") << "the shim did not make the watch fail";
    EXPECT_EQ(opened.at("unwatched"), "1");
    c.make(file);
    child.resume();
    check(child, std::string(c.name) + ", unwatched");
}

INSTANTIATE_TEST_SUITE_P(Changes, StowholdOutsideChange, ::testing::ValuesIn(kChanges), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

} // namespace
