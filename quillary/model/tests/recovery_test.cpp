// Unsaved work kept in journals while the editor runs, and offered back by
// the next run when a run ended abnormally.

#include "quillary/editor_app.hpp"

#include "stowhold/journal.hpp"
#include "stowhold/path.hpp"
#include "testsupport/skip_on_windows.hpp"
#include "testsupport/temp_dir.hpp"
#include "testsupport/vanishing_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

using namespace quillary;
using testsupport::read_file;
using testsupport::write_file;
namespace fs = std::filesystem;
using Clock = JournalKeeper::Clock;

class QuillaryRecovery : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path root = dir / "state" / "quillary";
    fs::path file = dir / "notes.txt";
    Clock::time_point now = Clock::now();

    JournalOptions options(std::vector<std::string> skip = {}) const { return {root, std::move(skip)}; }

    void edit(EditorApp& app, const Command& command) {
        app.apply({command});
        app.commit();
    }

    // Frames go by, the clock running `step` a frame, until `done` (writes
    // happen beside the interface) or a few seconds have gone by.
    bool frames_until(EditorApp& app, const std::function<bool()>& done,
                      std::chrono::milliseconds step = std::chrono::milliseconds(100)) {
        for (int i = 0; i < 300 && !done(); ++i) {
            now += step;
            app.keep_journals(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    std::vector<fs::path> journals() const {
        std::vector<fs::path> found;
        if (!fs::exists(root)) return found;
        for (const auto& run : fs::directory_iterator(root))
            for (const auto& e : fs::directory_iterator(run.path()))
                if (e.path().extension() == ".journal") found.push_back(e.path());
        return found;
    }

    // The one journal there, once it reads back whole: Windows may refuse to
    // open it for a moment while it is renamed into place.
    std::optional<stowhold::JournalEntry> only_journal() const {
        const auto found = journals();
        if (found.size() != 1) return std::nullopt;
        return stowhold::decode_journal(read_file(found.front()));
    }

    // A run that keeps `entry` and ends without cleaning up, as a killed one.
    void killed_run_keeping(const stowhold::JournalEntry& entry) {
        write_file(dir / "to keep", stowhold::encode_journal(entry));
        const fs::path in_root = root.lexically_relative(dir.path());
        testsupport::in_vanishing_process(dir, [&](const fs::path& shared) {
            const auto kept = stowhold::decode_journal(read_file(shared / "to keep"));
            auto session = stowhold::JournalSession::start(shared / in_root);
            std::_Exit(kept && session && !session->keep(1, *kept) ? 0 : 1); // the journal stays
        });
    }

    stowhold::JournalEntry kept_over_file(const std::string& text) const {
        stowhold::JournalEntry entry;
        entry.file = stowhold::normalised_absolute(file).string();
        entry.kept_unix = 1765000000;
        entry.disk = stowhold::DiskState::observe(file).stamp;
        entry.base = read_file(file);
        entry.text = text;
        return entry;
    }
};

// The work is kept once it has rested, read back whole, and goes when the
// tab has nothing unsaved: saved, or undone back to the file's text.
TEST_F(QuillaryRecovery, UnsavedWorkIsKeptAfterARestAndGoesWhenSaved) {
    write_file(file, "k 1\n");
    EditorApp app({file}, {}, {}, options());
    edit(app, command::SetValue{{}, 0, "2"});
    app.keep_journals(now);
    EXPECT_TRUE(journals().empty()) << "kept before the text rested";
    EXPECT_TRUE(app.journals_busy());
    std::optional<stowhold::JournalEntry> kept;
    ASSERT_TRUE(frames_until(app, [&] { return (kept = only_journal()).has_value(); }));
    EXPECT_EQ(kept->text, "k 2\n");
    EXPECT_EQ(kept->base, "k 1\n");
    EXPECT_EQ(fs::path(kept->file), stowhold::normalised_absolute(file));

    app.undo();
    ASSERT_TRUE(frames_until(app, [&] { return journals().empty(); })) << "undone back to the file's text";
    edit(app, command::SetValue{{}, 0, "3"});
    ASSERT_TRUE(frames_until(app, [&] { return journals().size() == 1; }));
    app.save();
    ASSERT_TRUE(frames_until(app, [&] { return journals().empty(); })) << "saved";
    EXPECT_FALSE(app.journals_busy());
}

// Edits that never rest are still kept every few seconds; a tab closed
// without saving and a normal end leave nothing; files the user named are
// never kept.
TEST_F(QuillaryRecovery, KeptWhileTypingGoesOnAndNothingLeftAtTheEnd) {
    write_file(file, "k 1\n");
    write_file(dir / "secret.txt", "pin 1\n");
    {
        EditorApp app({file, dir / "secret.txt"}, {}, {}, options({"secret.*"}));
        for (int i = 0; i < 80 && journals().empty(); ++i) {
            edit(app, command::SetValue{{}, 0, std::to_string(i)});
            now += std::chrono::milliseconds(200);
            app.keep_journals(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(journals().size(), 1u) << "typing that never rests was not kept";
        app.select(1);
        edit(app, command::SetValue{{}, 0, "2"});
        now += std::chrono::seconds(10);
        app.keep_journals(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        app.keep_journals(now);
        EXPECT_EQ(journals().size(), 1u) << "a file the user named was kept";

        app.select(0);
        app.close_tab(0);
        ASSERT_TRUE(frames_until(app, [&] { return journals().empty(); })) << "a discarded tab kept its journal";
        edit(app, command::SetValue{{}, 0, "3"});
    }
    EXPECT_TRUE(!fs::exists(root) || fs::is_empty(root)) << "a normal end left something behind";
}

// A journal that cannot be written is said once in the tab, and editing and
// saving go on.
TEST_F(QuillaryRecovery, AJournalThatCannotBeWrittenIsSaidOnce) {
    SKIP_ON_WINDOWS("a run holds its journal folder open there: it cannot be taken away to make the writes fail");
    write_file(file, "k 1\n");
    EditorApp app({file}, {}, {}, options());
    ASSERT_TRUE(app.journal_folder());
    fs::remove_all(*app.journal_folder());
    edit(app, command::SetValue{{}, 0, "2"});
    ASSERT_TRUE(frames_until(app, [&] { return app.tab(0).failure().has_value(); }));
    EXPECT_TRUE(app.tab(0).failure()->starts_with(
        "The unsaved work in notes.txt is not kept for recovery after a crash: "))
        << *app.tab(0).failure();
    app.dismiss_failure();
    edit(app, command::SetValue{{}, 0, "3"});
    for (int i = 0; i < 5; ++i) { // tried again, and failing again
        now += std::chrono::seconds(11);
        app.keep_journals(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(app.tab(0).failure()) << "said again";
    app.save();
    EXPECT_EQ(read_file(file), "k 3\n");
}

// Work left by a run that is gone is offered; Recover puts it over the file
// in the tab the command line opened (not a second one), one undo step from
// the file's text; the old journal goes once this run has kept the work.
TEST_F(QuillaryRecovery, WorkOfAGoneRunIsRecoveredIntoTheFilesTab) {
    write_file(file, "k 1\n");
    killed_run_keeping(kept_over_file("k recovered\n"));
    EditorApp app({file}, {}, {}, options());
    ASSERT_EQ(app.recovery_offers().size(), 1u);
    const RecoveryOffer offer = app.recovery_offers().front();
    EXPECT_EQ(offer.file, stowhold::normalised_absolute(file));
    EXPECT_FALSE(offer.file_changed);
    EXPECT_EQ(offer.kept_unix, 1765000000);

    app.answer_recovery(offer.id, RecoveryChoice::Recover);
    EXPECT_TRUE(app.recovery_offers().empty());
    ASSERT_EQ(app.tab_count(), 1u) << "the file was opened twice";
    EXPECT_TRUE(app.tab(0).is_modified());
    EXPECT_EQ(app.tab(0).text(), "k recovered\n");
    std::optional<stowhold::JournalEntry> kept;
    ASSERT_TRUE(frames_until(app, [&] { return (kept = only_journal()).has_value(); }));
    EXPECT_NE(journals().front().parent_path().filename(), fs::path(offer.file->filename()));
    EXPECT_EQ(kept->text, "k recovered\n")
        << "the journal left is this run's own";

    app.undo();
    EXPECT_EQ(app.tab(0).text(), "k 1\n");
    app.redo();
    app.save();
    EXPECT_EQ(read_file(file), "k recovered\n");
}

// The file changed since the work was kept: recovering makes it the usual
// disk conflict, with the merge the kept file's text makes possible.
TEST_F(QuillaryRecovery, AFileChangedSinceIsAConflictThatMerges) {
    write_file(file, "a 1\nb 2\nc 3\nd 4\ne 5\n");
    stowhold::JournalEntry entry = kept_over_file("a mine\nb 2\nc 3\nd 4\ne 5\n");
    killed_run_keeping(entry);
    write_file(file, "a 1\nb 2\nc 3\nd 4\ne theirs\n");
    EditorApp app({}, {}, {}, options());
    ASSERT_EQ(app.recovery_offers().size(), 1u);
    EXPECT_TRUE(app.recovery_offers().front().file_changed);
    app.answer_recovery(app.recovery_offers().front().id, RecoveryChoice::Recover);
    ASSERT_EQ(app.tab_count(), 2u) << "the file gets a tab of its own";
    for (int i = 0; i < 200 && app.tab(1).conflict() != std::optional<bool>(true); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        app.follow_outside_changes();
    }
    ASSERT_EQ(app.tab(1).conflict(), std::optional<bool>(true)) << "no mergeable conflict";
    app.resolve_conflict(ConflictChoice::Merge);
    EXPECT_EQ(app.tab(1).text(), "a mine\nb 2\nc 3\nd 4\ne theirs\n");
}

// Untitled work comes back untitled; Show the file opens it as it is and
// keeps the offer; Discard removes the journal; a live run's journals are
// never offered.
TEST_F(QuillaryRecovery, UntitledShownAndDiscardedWork) {
    write_file(file, "k 1\n");
    stowhold::JournalEntry untitled;
    untitled.text = "typed 1\n";
    killed_run_keeping(untitled);
    killed_run_keeping(kept_over_file("k 2\n"));
    EditorApp app({}, {}, {}, options());
    ASSERT_EQ(app.recovery_offers().size(), 2u);
    EditorApp other({}, {}, {}, options());
    EXPECT_TRUE(other.recovery_offers().empty()) << "two runs offered the same work";

    // The untitled work first, while the start's empty tab is the one shown.
    std::vector<RecoveryOffer> offers = app.recovery_offers();
    std::stable_partition(offers.begin(), offers.end(), [](const RecoveryOffer& o) { return !o.file; });
    for (const RecoveryOffer& offer : offers) {
        if (offer.file) {
            app.answer_recovery(offer.id, RecoveryChoice::ShowFile);
            EXPECT_EQ(app.tab(app.active_index()).text(), "k 1\n");
            EXPECT_FALSE(app.tab(app.active_index()).is_modified());
            const auto& offers = app.recovery_offers();
            ASSERT_TRUE(std::any_of(offers.begin(), offers.end(), [&](const auto& o) { return o.id == offer.id; }))
                << "the offer stays";
            app.answer_recovery(offer.id, RecoveryChoice::Discard);
        } else {
            const std::size_t tabs = app.tab_count();
            app.answer_recovery(offer.id, RecoveryChoice::Recover);
            const Tab& tab = app.tab(app.active_index());
            EXPECT_EQ(app.tab_count(), tabs) << "the empty untitled tab did not take the work";
            EXPECT_FALSE(tab.path());
            EXPECT_EQ(tab.text(), "typed 1\n");
            EXPECT_TRUE(tab.is_modified());
        }
    }
    EXPECT_TRUE(app.recovery_offers().empty());
    std::optional<stowhold::JournalEntry> kept;
    ASSERT_TRUE(frames_until(app, [&] { return (kept = only_journal()).has_value(); }));
    EXPECT_EQ(kept->text, "typed 1\n")
        << "only this run's journal of the recovered work is left";
}

} // namespace
