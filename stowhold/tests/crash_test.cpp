// A helper process saves one document over and over and is killed with
// SIGKILL at a random moment, a hundred times. After every kill the file is
// exactly one of the texts saved: never empty, partial, a mix or missing. A
// backup, when there is one, is also a whole text.

#include "child.hpp"
#include "crash_texts.hpp"
#include "stowhold/atomic_write.hpp"
#include "stowhold/backup.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

namespace {
namespace fs = std::filesystem;
using stowhold_test::Child;
using stowhold_test::crash_text;
using stowhold_test::crash_text_number;
using testsupport::read_file;

bool ready(const fs::path& out) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (read_file(out).find("ready") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

int count_temporaries(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().ends_with(stowhold::temporary_suffix);
    return n;
}

TEST(StowholdCrashConsistency, EveryKillLeavesOneWholeSavedText) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    const fs::path file = dir / "notes.txt";
    testsupport::write_file(file, crash_text(0));

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay_us(0, 40000);

    constexpr int kKills = 100;
    constexpr unsigned long kRange = 1000000; // texts one run can save, at most
    unsigned long previous = 0;
    int changed = 0, mid_save = 0, partial_backups = 0, temporaries_before = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const unsigned long first = (kill + 1) * kRange;
        const std::string where = "kill " + std::to_string(kill + 1) + " (seed " + std::to_string(seed) + ")";
        Child child({SAVE_PROBE, "loop", file.string(), std::to_string(first)}, {}, dir / "probe.out");
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(ready(dir / "probe.out")) << where;
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        child.kill();
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << where << ": the saving process ended by itself, status " << status;

        const std::string text = read_file(file);
        const auto number = crash_text_number(text);
        ASSERT_TRUE(number.has_value()) << where << ": the file holds " << text.size()
                                        << " bytes that are no text saved";
        ASSERT_TRUE(*number == previous || (*number >= first && *number < first + kRange))
            << where << ": the file holds text " << *number << ", saved by no run that could";
        changed += *number != previous;
        previous = *number;
        // Each kill mid-save leaves its temporary file, under a fresh name.
        const int temporaries = count_temporaries(dir.path());
        mid_save += temporaries > temporaries_before;
        temporaries_before = temporaries;

        // A backup is best effort; a kill while it is copied may leave less.
        const fs::path backup = stowhold::backup_path(file, 1);
        if (fs::exists(backup) && !crash_text_number(read_file(backup))) ++partial_backups;
    }
    EXPECT_GT(changed, 0) << "no save finished between the kills";
    EXPECT_GT(mid_save, 0) << "no kill came while a save was writing";
    // Found by this test: the backup was copied in place, so a kill during
    // the copy left a partial backup.
    EXPECT_EQ(partial_backups, 0) << "kills left backups that are no whole text";
    std::printf("[kills] %d kills of a saving process (seed %u): the file always held one whole saved text; "
                "it changed between %d of them, %d kills came while a temporary file was being written\n",
                kKills, seed, changed, mid_save);
}

} // namespace
