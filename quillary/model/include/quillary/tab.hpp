#pragma once
// One open document: the shared lifecycle document of its file, the schema
// that decides how its values are edited, and what is known of outside
// changes. Its state changes only through its own methods; the editor's state
// (EditorApp) calls them.

#include "quillary/command.hpp"
#include "quillary/document.hpp"
#include "quillary/file_reading.hpp"
#include "quillary/schema.hpp"

#include "stowhold/shared.hpp"
#include "stowhold/store.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace quillary {

using SharedDocument = stowhold::SharedDocument<Document>;

// A tab's identity, for as long as the program runs: positions change as
// tabs open and close, this does not.
using TabId = std::uint64_t;

// The answer to the disk-conflict notice.
enum class ConflictChoice { ReloadFromDisk, Overwrite, Merge };

// What following the other tabs and the disk did to a tab in one frame.
struct Followed {
    bool replaced = false; // the document shown was replaced underneath the view
};

class Tab {
public:
    // An untitled tab with an empty document.
    Tab();

    // Shows the file, sharing its record with other tabs on it. A file that
    // cannot be read, or is not UTF-8, opens as an empty document under its
    // name with the unreadable-file notice (saving blocked until the user
    // chooses); its record then stays marked unread.
    static Tab open_with(const std::filesystem::path& path, stowhold::DocumentStore& store);
    // A tab that shows the file once it is read on a thread of its own; until
    // then it shows an empty document that takes no edits, and closing it
    // cancels the reading.
    static Tab reading(const std::filesystem::path& path);
    // Once the reading is done (or, with `wait`, at once), becomes the tab
    // open_with would have made, keeping its identity, or, for a reload,
    // takes the file's text as reload does. Whether it did.
    bool finish_reading(stowhold::DocumentStore& store, bool wait = false);
    // Stops a reload under way: the tab keeps what it shows. (A tab opened
    // on a file that is still being read goes when closed.)
    void stop_reading();
    // The file is being read: the tab takes no edits, saves or reloads.
    bool is_reading() const { return reading_ != nullptr; }
    // The file is read again for a reload, not for the first time.
    bool is_reading_again() const { return reading_ && doc_.document().path(); }
    // How much of the file is read, between 0 and 1.
    float reading_progress() const { return reading_ ? reading_->fraction() : 1.0f; }

    TabId id() const { return id_; }
    // The file's name, or "untitled" with the tab's number after it from 2 on.
    std::string title() const;
    // The number an untitled tab goes by, so that several can be told apart.
    std::size_t untitled_number() const { return untitled_number_; }
    void set_untitled_number(std::size_t number) { untitled_number_ = number; }
    // Holds text that is nowhere else: unsaved edits, or the text of a file
    // that was deleted or made unreadable since it was read.
    // While a reload reads the file, the edits it replaces count no more.
    bool is_modified() const { return !reading_ && (doc_.document().is_modified() || only_copy_); }
    const std::optional<std::filesystem::path>& path() const {
        return reading_ ? reading_->path() : doc_.document().path();
    }
    const Document& document() const { return doc_.document().value(); }
    // The text a save would write.
    const std::string& text() const { return doc_.document().value_text(); }
    const Schema& schema() const { return schema_; }
    const SharedDocument& shared() const { return doc_; }
    std::filesystem::path dialog_directory() const { return doc_.document().dialog_directory(); }
    // Present while a disk conflict waits for an answer; true when the version
    // on disk would merge.
    std::optional<bool> conflict() const { return conflict_; }
    // The conflict waiting is with a file that can no longer be read (not
    // UTF-8 text, or not readable at all): there is nothing to merge.
    bool disk_unreadable() const { return conflict_ && unreadable_; }
    // The file could not be read when the tab opened it: nothing of it is
    // shown.
    bool unreadable_from_the_start() const { return disk_unreadable() && !only_copy_; }
    // Why the file cannot be read, in plain words ("permission denied").
    const std::string& unreadable_cause() const { return unreadable_cause_; }
    // The file was deleted (or renamed away) on disk; a save makes it again.
    bool deleted_on_disk() const { return deleted_; }
    // Counts the changes of the document's text (edits, undo, reloads, other
    // tabs' edits taken): equal counts, equal texts.
    std::uint64_t revision() const { return revision_; }
    // The document as its file held it when last read or written, while the
    // undo history still holds it.
    const Document* saved_document() const { return doc_.document().saved_value(); }
    // The last save, reload or edit that failed, in a sentence that says why
    // (or a save that could not keep all the file had); shown until
    // dismissed or the next save or reload succeeds.
    const std::optional<std::string>& failure() const { return failure_; }
    // Whether the versions of a conflict merge is still being worked out.
    bool weighing() const { return weighing_.valid(); }
    // How long that has gone on.
    std::chrono::steady_clock::duration weighed_for() const {
        return weighing() ? std::chrono::steady_clock::now() - weighing_since_ : std::chrono::steady_clock::duration{};
    }
    // Another tab on the file published a text this tab, with edits of its
    // own, has not taken.
    bool changed_elsewhere() const { return changed_elsewhere_; }
    // The file's folder could not be watched (the system's watches are used
    // up, say): outside changes are found only when saving. Shown until the
    // user has read it.
    bool unwatched_notice() const { return unwatched_notice_; }
    // The empty document of a file that could not be read, not edited since:
    // saving it would put nothing over the file.
    bool guards_unread_file() const;

    // --- actions -----------------------------------------------------------
    // Applies one edit through the shared document, so other tabs see it.
    void apply(const Command& command);
    // Records the edits so far as one undo step (when they changed the text).
    void commit();
    bool undo();
    bool redo();
    // Saves to the tab's own file; false when it failed (see failure(), and
    // standard error), and nothing at all while a conflict waits or for the
    // empty document of an unread file. Needs a path: check path() first.
    bool save();
    // Saves under `path` and ties the tab to that file; false when it failed.
    bool save_to(const std::filesystem::path& path, stowhold::DocumentStore& store);
    // Replaces the document with the file's text; a failure keeps the
    // document (see failure()). A large file is read on a thread of its own
    // (is_reading, finish_reading).
    void reload();
    // Catches up with other tabs on the file and with the disk.
    Followed follow();
    // Answers the disk-conflict notice. Returns whether the document shown
    // was replaced.
    bool resolve_conflict(ConflictChoice choice);
    // Answers the changed-elsewhere notice.
    void take_their_version();
    void keep_mine();
    void dismiss_unwatched_notice() { unwatched_notice_ = false; }
    void dismiss_failure() { failure_.reset(); }
    // Takes the text of work kept by a run that ended abnormally as an
    // unsaved edit over the file (one undo step back to the file's text).
    // When the file changed since, `base` (what the file held then) makes
    // the change a disk conflict like any other; without it, a notice says
    // that saving writes over the change.
    void recover(const std::string& text, const std::optional<std::string>& base, bool file_changed);
    // The tab's unsaved work could not be kept for recovery; said once.
    void note_not_journaled(std::string_view why);

private:
    static Tab open_read(const std::filesystem::path& path, stowhold::DocumentStore& store, ReadFile read);
    void finish_reload(ReadFile read);
    // Starts working out whether the version on disk would merge into the
    // document (the conflict shows meanwhile as one that does not), and takes
    // the answer once it is there.
    void weigh_conflict(std::shared_ptr<const std::string> theirs);
    Followed follow_disk_and_tabs();
    void take_weighing();
    // Replaces the document with the file's text as `reload` reads it.
    template <class Reload>
    void reload_with(Reload&& reload);
    void note_watching();
    template <class F>
    bool or_out_of_memory(F&& edit);
    // Writes the document over its file, whatever the file holds now.
    bool write_own_file();
    void fail(std::string what, std::string_view why);
    // The file holds the tab's text again, or it was taken from the file.
    void settled_with_file();
    void note_not_kept();

    TabId id_;
    SharedDocument doc_;
    Schema schema_;
    bool changed_elsewhere_ = false;
    std::optional<bool> conflict_;
    // A merge worked out while the notice waits, taken as it is when the
    // user chooses it and nothing it was made from has changed since.
    struct Weighed {
        std::shared_ptr<const std::string> base, ours, theirs;
        stowhold::DiskState theirs_state;
        std::optional<Document> merged;
    };
    std::future<Weighed> weighing_;
    std::chrono::steady_clock::time_point weighing_since_;
    std::optional<Weighed> weighed_;
    bool unreadable_ = false;
    std::string unreadable_cause_;
    bool deleted_ = false;
    bool only_copy_ = false;
    std::optional<std::string> failure_;
    bool unwatched_notice_ = false;
    bool journal_noted_ = false;
    std::uint64_t revision_ = 0;
    std::size_t untitled_number_ = 1;
    std::unique_ptr<FileReading> reading_;
};

} // namespace quillary
