#pragma once
// The backup of a save, in two steps: a copy of the file made before it is
// replaced, which becomes backup 1 only once the replacement has happened, so
// that a save that fails or never finishes costs no backup.

#include "platform.hpp"
#include "stowhold/disk_state.hpp"

#include <filesystem>
#include <string>

namespace stowhold::detail {

class PendingBackup {
public:
    PendingBackup() = default;
    // Copies `source` (the file about to be replaced: for a link, the file it
    // leads to) into the backup folder of `file`. Best effort: an empty value
    // when the folder must not be used or the copy fails, and then nothing
    // is left behind.
    static PendingBackup make(const std::filesystem::path& file, const std::filesystem::path& source, unsigned keep);

    PendingBackup(PendingBackup&& other) noexcept;
    PendingBackup& operator=(PendingBackup&& other) noexcept;
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;
    // A copy that was not committed is removed.
    ~PendingBackup();

    explicit operator bool() const { return !copy_.empty(); }
    // The state of the file the copy was made of.
    const FileStamp& source() const { return source_; }

    // Moves the older backups up (n - 1 to n, for n = keep down to 2) and
    // puts the copy in place as backup 1. Best effort; a failure removes the
    // copy and leaves backup 1 as it was.
    void commit();
    // Removes the copy.
    void discard();

private:
    platform::PrivateDir dir_;
    std::string copy_; // name of the copy in dir_; empty when there is none
    std::filesystem::path canonical_;
    unsigned keep_ = 0;
    FileStamp source_;
};

} // namespace stowhold::detail
