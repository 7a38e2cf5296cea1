#include "stowhold/journal.hpp"

#include "stowhold/disk_state.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/vanishing_process.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using stowhold::JournalEntry;
using stowhold::JournalSession;
using stowhold::LeftJournals;
using testsupport::read_file;
using testsupport::write_file;

#ifndef _WIN32
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
#endif

JournalEntry sample() {
    JournalEntry entry;
    entry.file = "/somewhere/notes.txt";
    entry.kept_unix = 1765000000;
    stowhold::FileStamp stamp;
    stamp.device = 2049;
    stamp.inode = 77;
    stamp.size = 9;
    stamp.modified_ns = 1765000000123456789;
    stamp.changed_ns = 1765000000223456789;
    stamp.mode = 0640;
    entry.disk = stamp;
    entry.base = "k v\nend\n";
    entry.text = std::string("k w\n\0binary\xff\n", 14);
    return entry;
}

bool same(const JournalEntry& a, const JournalEntry& b) {
    return a.file == b.file && a.kept_unix == b.kept_unix && a.disk == b.disk && a.base == b.base && a.text == b.text;
}

TEST(StowholdJournal, ReadsBackWhatWasWrittenAndNothingElse) {
    JournalEntry untitled;
    untitled.text = "typed\n";
    for (const JournalEntry& entry : {sample(), untitled, JournalEntry{}}) {
        const auto back = stowhold::decode_journal(stowhold::encode_journal(entry));
        ASSERT_TRUE(back);
        EXPECT_TRUE(same(*back, entry)) << entry.file;
    }
    // Torn anywhere, or one byte changed anywhere: ignored.
    const std::string whole = stowhold::encode_journal(sample());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(stowhold::decode_journal(whole.substr(0, n))) << "torn at " << n;
        std::string changed = whole;
        changed[n] ^= 0x01;
        EXPECT_FALSE(stowhold::decode_journal(changed)) << "changed at " << n;
    }
    EXPECT_FALSE(stowhold::decode_journal(whole + "x"));
    EXPECT_FALSE(stowhold::decode_journal("some other program's file\n"));
}

class StowholdJournalFolder : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path root = dir / "state" / "app";

    std::vector<fs::path> run_folders() const {
        std::vector<fs::path> found;
        if (!fs::exists(root)) return found;
        for (const auto& e : fs::directory_iterator(root)) found.push_back(e.path());
        return found;
    }

    // A run that keeps `entry` and ends without cleaning up, as a killed one:
    // the journal stays, and its folder's lock is free.
    void killed_run_keeping(const JournalEntry& entry) {
        write_file(dir / "to keep", stowhold::encode_journal(entry));
        const fs::path in_root = root.lexically_relative(dir.path());
        testsupport::in_vanishing_process(dir, [&](const fs::path& shared) {
            const auto kept = stowhold::decode_journal(read_file(shared / "to keep"));
            auto session = JournalSession::start(shared / in_root);
            std::_Exit(kept && session && !session->keep(1, *kept) ? 0 : 1); // the journal stays
        });
    }
};

// A run keeps its journals privately, never offers them to another run while
// it goes on, and leaves nothing when it ends normally.
TEST_F(StowholdJournalFolder, ARunKeepsItsJournalsPrivatelyAndLeavesNothing) {
    {
        auto session = JournalSession::start(root);
        ASSERT_TRUE(session);
#ifndef _WIN32
        EXPECT_EQ(mode_of(root), 0700u);
        EXPECT_EQ(mode_of(session->folder()), 0700u);
#endif
        ASSERT_FALSE(session->keep(7, sample()));
        ASSERT_FALSE(session->keep(7, sample())) << "kept again over the first";
        const fs::path journal = session->folder() / "7.journal";
#ifndef _WIN32
        EXPECT_EQ(mode_of(journal), 0600u);
#endif
        EXPECT_TRUE(same(*stowhold::decode_journal(read_file(journal)), sample()));
        EXPECT_EQ(fs::directory_iterator(session->folder()) == fs::directory_iterator(), false);

        EXPECT_TRUE(LeftJournals::find(root).journals().empty()) << "another run took a live run's journals";
        session->drop(7);
        EXPECT_FALSE(fs::exists(journal));
        ASSERT_FALSE(session->keep(8, sample()));
    }
    EXPECT_TRUE(run_folders().empty()) << "a normal end left something behind";
}

// The journals of a run that is gone are found once: the run that finds them
// holds them while it offers them; torn journals and other files are left
// out; discarding removes the journal and then the folder.
TEST_F(StowholdJournalFolder, JournalsOfAGoneRunAreOfferedOnce) {
    killed_run_keeping(sample());
    ASSERT_EQ(run_folders().size(), 1u);
    const fs::path folder = run_folders().front();
    write_file(folder / "2.journal", stowhold::encode_journal(sample()).substr(0, 40)); // torn
    write_file(folder / "notes", "not a journal");

    LeftJournals left = LeftJournals::find(root);
    ASSERT_EQ(left.journals().size(), 1u);
    EXPECT_TRUE(same(left.journals()[0].entry, sample()));
    EXPECT_TRUE(LeftJournals::find(root).journals().empty()) << "offered by two runs at once";

    left.discard(0);
    EXPECT_FALSE(fs::exists(folder / "1.journal"));
    EXPECT_TRUE(fs::exists(folder / "notes")) << "a file that is no journal was removed";
}

// Folders that are links or not the user's own are never used.
TEST_F(StowholdJournalFolder, LinksAndForeignFoldersAreNotUsed) {
    SKIP_ON_WINDOWS("links to folders need a privilege there, and folders have no owner bits to check");
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(root.parent_path());
    fs::create_directory_symlink(dir / "elsewhere", root);
    EXPECT_FALSE(JournalSession::start(root)) << "a linked journal folder was used";
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    fs::remove(root);

    // A run folder planted as a link to journals elsewhere is not offered.
    killed_run_keeping(sample());
    const fs::path real = run_folders().front();
    fs::rename(real, dir / "moved");
    fs::create_directory_symlink(dir / "moved", root / "run-planted");
    EXPECT_TRUE(LeftJournals::find(root).journals().empty());

#ifndef _WIN32
    if (::geteuid() == 0) {
        fs::remove(root / "run-planted");
        fs::rename(dir / "moved", real);
        ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
        EXPECT_TRUE(LeftJournals::find(root).journals().empty()) << "another user's folder was used";
    }
#endif
}

TEST_F(StowholdJournalFolder, TellsWhetherTheFileChangedSince) {
    const fs::path file = dir / "notes.txt";
    write_file(file, "k v\n");
    JournalEntry entry;
    entry.file = file.string();
    entry.disk = stowhold::DiskState::observe(file).stamp;
    EXPECT_FALSE(stowhold::file_changed_since(entry));
    write_file(file, "k changed\n");
    EXPECT_TRUE(stowhold::file_changed_since(entry));
    fs::remove(file);
    EXPECT_TRUE(stowhold::file_changed_since(entry));
    entry.disk.reset(); // it had no file: one made since is a change
    EXPECT_FALSE(stowhold::file_changed_since(entry));
    write_file(file, "new\n");
    EXPECT_TRUE(stowhold::file_changed_since(entry));
    EXPECT_FALSE(stowhold::file_changed_since(JournalEntry{})) << "untitled work";
}

} // namespace
