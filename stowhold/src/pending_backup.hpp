#pragma once
// The backup of a save, in steps: a copy of the file made before it is
// replaced (or, for a file about to be replaced by rename, a second name of
// it: once the new file takes its name, the old one is the replaced text);
// the copy made backup 1 (older ones moved up) before the file is replaced,
// so that the text replaced is in the file or in backup 1 at every moment;
// and then either kept, once the file has been replaced, or undone, when it
// was not, so that a save that fails costs no backup.
//
// While it exists it holds the lock of the file's backup folder: whoever
// takes that lock finds no other save of the file under way there, and so
// knows the hidden temporary files it finds for leftovers of one that was
// killed (remove_abandoned_backup_files).

#include "platform.hpp"
#include "stowhold/disk_state.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace stowhold::detail {

// Removes what saves of `file` that were killed left in its backup folder,
// unless a save of it is under way; a backup 1 that is a second name of
// `target` (the file `file` leads to) becomes a copy of it.
void remove_abandoned_backup_files(const std::filesystem::path& file, const std::filesystem::path& target);

class PendingBackup {
public:
    PendingBackup() = default;
    // Copies `source` (the file about to be replaced: for a link, the file it
    // leads to) into the backup folder of `file`; with `may_link`, gives it a
    // second name there instead where it can, which only a file that is
    // replaced by rename may get. Best effort: an empty value when the folder
    // must not be used or the copy fails, and then nothing is left behind.
    static PendingBackup make(const std::filesystem::path& file, const std::filesystem::path& source, unsigned keep,
                              bool may_link = false);

    PendingBackup(PendingBackup&& other) noexcept;
    PendingBackup& operator=(PendingBackup&& other) noexcept;
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;
    // A copy that was not kept is removed, and backups it moved are put back.
    ~PendingBackup();

    explicit operator bool() const { return !copy_.empty(); }
    // The state of the file the copy was made of.
    const FileStamp& source() const { return source_; }
    // Whether the backup is a second name of the file itself, which then
    // still takes every change made to the file until it is replaced.
    bool shares_file() const { return shares_file_; }
    // The state of the file before that name changed its stamp: the one a
    // file found in state source() was in.
    const FileStamp& source_unlinked() const { return shares_file_ ? before_link_ : source_; }

    // Copies `source` once more (it was written to since), in place of the
    // copy there is. False, and no copy, when that fails.
    bool copy_again(const std::filesystem::path& source);

    // Makes the copy backup 1, moving the older ones up (n - 1 to n, for
    // n = keep down to 2, the last one set aside), flushed to the device.
    // Backup 1 is never missing meanwhile where the backup folder allows a
    // second name: the old one keeps its name until the copy takes it in one
    // step. False when that fails: then the backups are as they were and
    // there is no copy.
    bool promote();
    // Undoes promote() (or, before it, removes the copy): the backups are as
    // they were.
    void roll_back();
    // Keeps the copy as backup 1, promoting it first if need be, and drops
    // the backup set aside; a second name of the file, which the file has
    // given up by now, gets a copy's rights. Best effort.
    void commit();

    // The contents of the copy (promoted or not).
    Result<std::string, std::error_code> read() const;

private:
    std::string backup_name(unsigned n) const;
    // The name of slot n: backup n, and past `keep_` the one set aside.
    std::string slot(unsigned n) const { return n > keep_ ? aside_ : backup_name(n); }
    // Undoes what promote() did to the older backups.
    void unwind();
    // Makes backup 1, a second name of the replaced file, as private as a
    // copy, or a copy where its rights cannot be narrowed.
    void narrow_shared();

    platform::PrivateDir dir_;
    std::string copy_; // name of the copy in dir_; empty when there is none
    std::string aside_; // where the oldest backup waits while the save may yet fail
    std::filesystem::path canonical_;
    unsigned keep_ = 0;
    FileStamp source_;
    bool may_link_ = false;
    bool shares_file_ = false;
    FileStamp before_link_;
    // What promote() did, to undo it.
    bool promoted_ = false;
    std::vector<std::pair<std::string, std::string>> moved_; // renames, in order
    bool linked_ = false; // backup 1 got its second name in slot 2
};

} // namespace stowhold::detail
