// A save that replaces its file by rename keeps the replaced file itself as
// backup 1, under a second name in the backup folder, instead of copying it;
// a copy where no such name can be had. And a save reads none of a file
// whose stamp vouches for it.

#include "../src/fault_hook.hpp"
#include "stowhold/atomic_write.hpp"
#include "stowhold/backup.hpp"
#include "stowhold/lifecycle.hpp"
#include "testsupport/scoped_env.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"
#include "text_format.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
namespace fs = std::filesystem;
using stowhold::current_stamp;
using testsupport::read_file;
using testsupport::write_file;
using Doc = stowhold::Document<stowhold_test::Text>;

#ifdef _WIN32
constexpr const char* kLinkCall = "CreateHardLinkW";
constexpr const char* kNarrowCall = "SetSecurityInfo";
constexpr const char* kReadCall = "ReadFile";
#else
constexpr const char* kLinkCall = "linkat";
constexpr const char* kNarrowCall = "fchmod";
constexpr const char* kReadCall = "read";
#endif

const std::string kOld = "the text that was saved before\n";
const std::string kNew = "the text this save puts there\n";

// Fails the calls named `fail` on this thread while it lives, and counts
// those named `count`. The same calls serve other steps of a save: the first
// link is the backup's (later ones name the new file or keep the older
// backup), and only the rights set once the new file is in place are the
// backup's.
class CallWatch {
public:
    explicit CallWatch(std::string fail, std::string count = "") : fail_(std::move(fail)), count_(std::move(count)) {
        stowhold::platform::set_fault_hook([this](std::string_view call) -> std::error_code {
            if (call == "rename") placed_ = true;
            if (call == count_) ++counted_;
            if (call != fail_) return {};
            if (fail_ == kLinkCall ? ++links_ > 1 : fail_ == "fchmod" && !placed_) return {};
            ++failed_;
            return std::make_error_code(std::errc::io_error);
        });
    }
    ~CallWatch() { stowhold::platform::set_fault_hook({}); }
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;
    int failed() const { return failed_; }
    int counted() const { return counted_; }

private:
    std::string fail_, count_;
    bool placed_ = false;
    int links_ = 0;
    int failed_ = 0;
    int counted_ = 0;
};

// How many names the file has; Windows' runtime always says one.
void expect_names(const fs::path& p, std::uintmax_t n, const std::string& where = "") {
#ifndef _WIN32
    EXPECT_EQ(fs::hard_link_count(p), n) << p << " " << where;
#else
    (void)p, (void)n, (void)where;
#endif
}

class StowholdBackupByLink : public ::testing::Test {
protected:
    testsupport::TempDir root;
    fs::path work = root / "work";
    fs::path file = work / "notes.txt";
    testsupport::ScopedEnv data_env{testsupport::kDataHomeVariable, (root / "data").string()};

    void SetUp() override {
        fs::create_directories(work);
        write_file(file, kOld);
        stowhold::ensure_backup_dir(file);
        write_file(backup(1), "an older backup\n");
    }
    fs::path backup(unsigned n) const { return stowhold::backup_path(file, n); }

    std::set<std::string> backup_folder() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(backup(1).parent_path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    void expect_private(const fs::path& p) {
#ifndef _WIN32
        EXPECT_EQ(static_cast<unsigned>(fs::status(p).permissions()) & 07777, 0600u) << p;
#else
        (void)p; // Windows: owner-only access list, not bits
#endif
    }
};

TEST_F(StowholdBackupByLink, BackupOneIsTheReplacedFileMadePrivate) {
    SKIP_ON_WINDOWS("backups are copies on Windows for now (PrivateDir::backs_up_by_link)");
    fs::permissions(file, fs::perms(0644));
    const auto old = current_stamp(file);
    ASSERT_TRUE(old);
    stowhold::ReplaceOptions options;
    options.backups = 2;
    const auto replaced = stowhold::replace_file(file, kNew, options);
    ASSERT_FALSE(replaced.error) << replaced.error.message();
    EXPECT_EQ(read_file(file), kNew);
    EXPECT_EQ(read_file(backup(1)), kOld);
    EXPECT_EQ(read_file(backup(2)), "an older backup\n");
    EXPECT_EQ(current_stamp(backup(1))->inode, old->inode) << "the replaced file was copied";
    expect_names(backup(1), 1);
    expect_names(file, 1);
    expect_private(backup(1));
    EXPECT_FALSE(replaced.not_kept.any());
    EXPECT_EQ(backup_folder(), (std::set<std::string>{"notes.txt.1", "notes.txt.2"}));
}

// The backup falls back to a private copy when no second name can be made,
// and when the second name cannot be made private once the file is replaced.
TEST_F(StowholdBackupByLink, ACopyWhereASecondNameCannotServe) {
    SKIP_ON_WINDOWS("backups are copies on Windows for now (PrivateDir::backs_up_by_link)");
    for (const char* call : {kLinkCall, kNarrowCall}) {
        SetUp();
        const auto old = current_stamp(file);
        ASSERT_TRUE(old);
        int failed = 0;
        stowhold::Replaced replaced;
        {
            CallWatch watch(call);
            stowhold::ReplaceOptions options;
            options.backups = 1;
            replaced = stowhold::replace_file(file, kNew, options);
            failed = watch.failed();
        }
        ASSERT_FALSE(replaced.error) << call << ": " << replaced.error.message();
        EXPECT_GT(failed, 0) << call << " was never made";
        EXPECT_EQ(read_file(file), kNew) << call;
        EXPECT_EQ(read_file(backup(1)), kOld) << call;
        EXPECT_NE(current_stamp(backup(1))->inode, old->inode) << call << ": no copy";
        expect_names(backup(1), 1, call);
        expect_private(backup(1));
        EXPECT_EQ(backup_folder(), (std::set<std::string>{"notes.txt.1"})) << call;
    }
}

// Written to after its second name was made, the file is no longer the one
// seen: the save is refused, and neither the file nor the backups keep a
// trace of it.
TEST_F(StowholdBackupByLink, AFileChangedAfterItsBackupWasMadeIsLeftAlone) {
    SKIP_ON_WINDOWS("backups are copies on Windows for now (PrivateDir::backs_up_by_link)");
    const std::string theirs = "another program's text\n";
    stowhold::DiskState seen = stowhold::DiskState::observe(file);
    stowhold::ReplaceOptions options;
    options.backups = 1;
    options.expected = &seen;
    stowhold::test_hooks::set_before_replace([&](const fs::path& target) {
        expect_names(target, 2, "the backup is no second name of the file");
        write_file(target, theirs);
    });
    const auto replaced = stowhold::replace_file(file, kNew, options);
    stowhold::test_hooks::set_before_replace({});
    EXPECT_EQ(replaced.error, stowhold::SaveErrc::changed_on_disk);
    EXPECT_EQ(read_file(file), theirs);
    expect_names(file, 1);
    EXPECT_EQ(read_file(backup(1)), "an older backup\n");
    EXPECT_EQ(backup_folder(), (std::set<std::string>{"notes.txt.1"}));
}

// The stamp of a file the document wrote is too young to vouch for it at
// first: a save right then reads the file to be sure, the polls that follow
// do not, and the first one after the stamp has grown old enough reads it
// once; from then on a save reads nothing, nor does its backup.
TEST_F(StowholdBackupByLink, ASaveReadsNoneOfAFileItsStampVouchesFor) {
    SKIP_ON_WINDOWS("backups are copies on Windows for now (PrivateDir::backs_up_by_link)");
    ASSERT_TRUE(stowhold_test::eventually([&] { return !stowhold::stamp_too_young(*current_stamp(file)); }));
    Doc doc(stowhold_test::Text{kOld});
    doc.set_path(file);
    ASSERT_FALSE(doc.seen().racy);
    const auto save_counting_reads = [&](std::string text) {
        doc.value_mut().body = std::move(text); // as long as the old text: sizes alone do not tell
        CallWatch watch("", kReadCall);
        EXPECT_TRUE(doc.save());
        return watch.counted();
    };
    EXPECT_EQ(save_counting_reads("the text that was saved: one..\n"), 0);
    ASSERT_TRUE(doc.seen().racy) << "written moments ago";
    EXPECT_GT(save_counting_reads("the text that was saved: two..\n"), 0);
    {
        CallWatch watch("", kReadCall);
        EXPECT_EQ(doc.poll(), std::nullopt);
        EXPECT_EQ(watch.counted(), 0) << "a poll read the file it just wrote";
    }
    ASSERT_TRUE(stowhold_test::eventually(
        [&] {
            EXPECT_EQ(doc.poll(), std::nullopt);
            return !doc.seen().racy;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(save_counting_reads("the text that was saved: six..\n"), 0);
    EXPECT_EQ(read_file(file), "the text that was saved: six..\n");
    EXPECT_EQ(read_file(backup(1)), "the text that was saved: two..\n");
}

// Another program changes the file to as many bytes without moving its
// stamp (through a shared mapping whose page is already dirty, which moves
// no time), moments after the document read it: the next save still finds
// the change and leaves the file alone.
TEST_F(StowholdBackupByLink, AChangeHiddenBehindAYoungStampIsStillFound) {
    SKIP_ON_WINDOWS("a mapping's writes move the file's times at once on Windows");
#ifndef _WIN32
    Doc doc(stowhold_test::Text{kOld});
    doc.set_path(file);
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, kOld.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    char* bytes = static_cast<char*>(mapped);
    bytes[0] = 'T'; // moves the stamp: the page is dirty from now on
    ASSERT_TRUE(doc.reload());
    const stowhold::FileStamp seen = doc.seen().stamp;
    bytes[1] = 'H';
    const bool hidden = current_stamp(file) == seen && read_file(file) != *doc.seen().bytes;
    ::munmap(mapped, kOld.size());
    if (!hidden) GTEST_SKIP() << "the second write through the mapping moved the stamp";
    ASSERT_TRUE(doc.seen().racy);

    doc.value_mut().body = kNew;
    const auto saved = doc.save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), stowhold::SaveError::Kind::Changed);
    EXPECT_EQ(read_file(file), "THe text that was saved before\n");
    EXPECT_EQ(read_file(backup(1)), "an older backup\n");
#endif
}

} // namespace
