#pragma once
// The editor's state: the open tabs, the store through which tabs on one file
// share its text, the active tab, and the confirmation waiting for an answer.
// Every user action is a method here; the editor frame draws this state,
// reads the user's choices and calls these methods after drawing, and never
// changes the state itself.

#include "quillary/journal_keeper.hpp"
#include "quillary/read_back.hpp"
#include "quillary/tab.hpp"

#include "stowhold/journal.hpp"
#include "stowhold/store.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillary {

// Confirmations belong to tabs, never to positions: tabs open and close
// while one waits.
namespace confirm {
struct Quit {
    friend bool operator==(Quit, Quit) = default;
};
struct CloseTab {
    TabId tab = 0;
    friend bool operator==(CloseTab, CloseTab) = default;
};
struct Reload {
    TabId tab = 0;
    friend bool operator==(Reload, Reload) = default;
};
// Writing the tab's text over a file that cannot be read here.
struct Overwrite {
    TabId tab = 0;
    friend bool operator==(Overwrite, Overwrite) = default;
};
// Saving a text some of whose rows will not read back as they stand.
struct ChangingRows {
    TabId tab = 0;
    std::size_t count = 0;
    ChangingRow first;
    friend bool operator==(const ChangingRows&, const ChangingRows&) = default;
};
} // namespace confirm

using Confirm =
    std::variant<confirm::Quit, confirm::CloseTab, confirm::Reload, confirm::Overwrite, confirm::ChangingRows>;

// The answer to a confirmation: Save, Discard or Cancel for unsaved changes;
// Overwrite or Cancel for writing over an unreadable file; SaveAnyway,
// ShowFirst or Cancel for rows that will not read back.
enum class ConfirmAnswer { Save, Discard, Cancel, Overwrite, SaveAnyway, ShowFirst };

// Unsaved work a run that ended abnormally kept, offered back at start-up.
struct RecoveryOffer {
    std::uint64_t id = 0;
    std::optional<std::filesystem::path> file; // none: an untitled tab's
    std::int64_t kept_unix = 0;                // when the work was last kept
    bool file_changed = false;                 // the file changed on disk since
    bool file_shown = false;                   // the file's tab shows it as it is
};
enum class RecoveryChoice { Recover, ShowFile, Discard };

// Where and whether unsaved work is kept for recovery after a crash.
struct JournalOptions {
    std::filesystem::path root;
    // Files whose work is never kept: patterns with * and ?, matched against
    // the whole path and against the file's name.
    std::vector<std::string> skip;
};

// Asks the user where to save: starting folder and suggested file name (empty
// for none); no value when cancelled.
using SaveDialog = std::function<std::optional<std::filesystem::path>(
    const std::filesystem::path& folder, std::string_view suggested_name)>;
// Asks the user for a file to open, starting in a folder.
using OpenDialog = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& folder)>;

class EditorApp {
public:
    // One tab per path, in order, even when two name the same file; one
    // untitled tab without paths.
    // With `journals`, unsaved work is kept there while the program runs,
    // and the work runs that ended abnormally left there is offered back.
    explicit EditorApp(const std::vector<std::filesystem::path>& paths, SaveDialog save_dialog = {},
                       OpenDialog open_dialog = {}, std::optional<JournalOptions> journals = std::nullopt);
    EditorApp(EditorApp&&) noexcept;
    EditorApp& operator=(EditorApp&&) noexcept;
    ~EditorApp();

    // --- what there is to show ------------------------------------------------
    std::size_t tab_count() const { return tabs_.size(); }
    const Tab& tab(std::size_t index) const { return tabs_.at(index); }
    std::size_t active_index() const { return active_; }
    const Tab* active_tab() const { return active_ < tabs_.size() ? &tabs_[active_] : nullptr; }
    // The position of the tab with this identity, if it is still open.
    std::optional<std::size_t> index_of(TabId id) const;
    const std::optional<Confirm>& pending() const { return pending_; }
    // The tabs the pending confirmation is about, in order.
    std::vector<std::size_t> pending_tabs() const;
    // "*" when the active tab is modified, its title, " — ", the app name.
    std::string title(std::string_view app_name) const;
    bool is_modified() const;
    // Some tab's file is still being read.
    bool any_reading() const;
    bool any_file() const;
    // Counts the times the active tab's document was replaced underneath the
    // view (undo, reload, another tab, another active tab...): a text field
    // being typed into must then let go, not write its old text back.
    std::uint64_t replacements() const { return replacements_; }
    // The user asked to quit and nothing stands in the way; taking it clears it.
    bool take_quit();
    // The row of the active tab the user asked to be shown; taking it clears it.
    std::optional<ChangingRow> take_row_to_show();
    const std::vector<RecoveryOffer>& recovery_offers() const { return offers_; }
    // Unsaved work waits to be kept: keep_journals wants calling again soon.
    bool journals_busy() const { return keeper_ && keeper_->busy(); }
    // This run's journal folder, when work is kept.
    std::optional<std::filesystem::path> journal_folder() const;

    // --- actions -------------------------------------------------------------
    void new_tab();
    // Shows the file, reusing a tab that has exactly this path.
    void open(const std::filesystem::path& path);
    // Asks for a file, then opens it.
    void open_from_dialog();
    void select(std::size_t index);
    // Closes the active tab, asking first when it has unsaved edits; the last
    // tab quits instead.
    void close_active();
    // Closes a tab without asking. A file no other tab shows leaves the
    // store, so opening it again reads the file rather than a discarded text.
    void close_tab(std::size_t index);
    // Stops reading the active tab's file: a reload keeps what the tab
    // showed; a tab opened on the file closes (the last one giving way to an
    // untitled tab).
    void cancel_reading();
    // Quits, asking first when any tab has unsaved edits.
    void quit();
    // Saves the active tab to its file, or asks for a path when it has none.
    void save();
    // Asks for a path for the active tab and saves there.
    void save_as();
    // Saves the active tab under `path`; false when that failed.
    bool save_to(const std::filesystem::path& path);
    // Reloads the active tab from its file, asking first when it has edits.
    void reload();
    void undo();
    void redo();
    // Edits of the active tab's document, in order.
    void apply(const std::vector<Command>& commands);
    // Records the active tab's edits as one undo step.
    void commit();
    void answer(ConfirmAnswer answer);
    // Answers the active tab's disk notice; overwriting a file that cannot be
    // read is asked about first.
    void resolve_conflict(ConflictChoice choice);
    void take_their_version();
    void keep_mine();
    // Catches every tab up with the other tabs on its file and with the disk.
    void follow_outside_changes();
    // The active tab's user has read that its file is not watched.
    void dismiss_unwatched_notice();
    // The active tab's user has read why its last save or reload failed.
    void dismiss_failure();
    // Answers a recovery offer: the work recovered into the file's tab (or an
    // untitled one), the file shown as it is (the offer stays), or the
    // work thrown away.
    void answer_recovery(std::uint64_t offer, RecoveryChoice choice);
    // Once a frame, after the edits: keeps unsaved work in the journals.
    void keep_journals(JournalKeeper::Clock::time_point now = JournalKeeper::Clock::now());

private:
    // The active tab, to act on: none while its file is still being read.
    Tab* active() { return active_ < tabs_.size() && !tabs_[active_].is_reading() ? &tabs_[active_] : nullptr; }
    Tab opening(const std::filesystem::path& path);
    void push(Tab tab);
    void set_active(std::size_t index);
    // Saves, asking first about rows that will not read back unless the user
    // already said to save anyway. False when it asked.
    bool save_tab(std::size_t index, bool rows_accepted = false);
    void follow_tab(std::size_t index);
    void ask_save_path();
    void reload_tab(std::size_t index);
    std::optional<std::size_t> tab_of_file(const std::filesystem::path& file) const;
    bool journaled(const Tab& tab) const;

    std::vector<Tab> tabs_;
    stowhold::DocumentStore store_;
    std::size_t active_ = 0;
    std::optional<Confirm> pending_;
    // The confirmation whose Save led to the one pending, to go on with.
    std::optional<Confirm> resume_;
    std::optional<ChangingRow> to_show_;
    bool quit_ = false;
    std::uint64_t replacements_ = 0;
    SaveDialog save_dialog_;
    OpenDialog open_dialog_;
    std::optional<JournalOptions> journal_options_;
    std::unique_ptr<JournalKeeper> keeper_;
    stowhold::LeftJournals left_;
    std::vector<RecoveryOffer> offers_;
    // Offers recovered: their journal goes once this run has kept the work
    // (or it is saved or discarded). Pairs of offer index and tab.
    std::vector<std::pair<std::size_t, TabId>> recovered_;
};

} // namespace quillary
