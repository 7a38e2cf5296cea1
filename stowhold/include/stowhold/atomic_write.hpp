#pragma once
// Replacing a file so that it is either fully the new text or still the old,
// and only while it is still the file the caller last saw.

#include "stowhold/disk_state.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace stowhold {

// Why a replacement was refused, besides the operating system's errors.
enum class SaveErrc {
    // The file at the path is no longer the one the caller last read or
    // wrote: nothing was written over it.
    changed_on_disk = 1,
};
const std::error_category& save_category();
std::error_code make_error_code(SaveErrc error);

struct ReplaceOptions {
    // What must still be at the path when it is replaced. Null: whatever is
    // there when the replacement starts (a file the user chose is replaced,
    // unless it changes while the new text is written).
    const DiskState* expected = nullptr;
    // Contents that may be replaced as well, although `expected` does not
    // vouch for them (the text a document last knew to be on disk).
    const std::string* known_text = nullptr;
    // How many backups of the replaced file to keep (0: none).
    unsigned backups = 0;
    // The permission bits a file made where there is none gets (those of a
    // file that stood there before); else the defaults of a new file.
    std::optional<unsigned> new_file_mode;
};

// What a save could not carry over from the file it replaced: all false when
// it wrote the file in place or made a new one.
struct NotKept {
    bool hard_links = false;          // the file's other names still hold the replaced text
    bool owner = false;               // the file now belongs to this process's user
    bool group = false;               // ... and to its group
    bool permissions = false;         // some permission bits, withheld so as not to widen rights
    bool extended_attributes = false; // some of them
    bool access_control_list = false;

    bool any() const {
        return hard_links || owner || group || permissions || extended_attributes || access_control_list;
    }
    // In plain words, for a notice: "owner and extended attributes"; empty when nothing was lost.
    std::string describe() const;
};

struct Replaced {
    std::error_code error;
    // After success, the file at the path, which holds the text (its `bytes`
    // left empty).
    DiskState state;
    // False when the file held the text already, so nothing was written and
    // no backup was made.
    bool written = false;
    // After success: what the file no longer has.
    NotKept not_kept;
};

// Replaces the file at `file` by one holding `text`, so that after a crash at
// any moment the file holds the old text or the new one, and, with backups,
// the text replaced is in the file or in backup 1:
//  1. A file that holds the text already is left alone (a file `expected`
//     vouches for is known to hold it or not without reading it).
//  2. Only a regular file (or nothing) is replaced; a file whose permissions
//     allow no writing is refused (permission_denied). When the path is a
//     symbolic link, the file it leads to is replaced and the link stays.
//  3. Temporary files of earlier saves of this file whose writer is gone
//     (killed mid-save) are removed, here and in the backup folder.
//  4. The text goes to a new file in the file's folder that has no name yet
//     where the file system allows (else a hidden one of a fresh name,
//     ".<name>.<random>.quillary-tmp", that a later save recognises as
//     abandoned once no process holds it locked); it is given the old file's
//     owner and group where permitted, its permission bits, extended
//     attributes and access control list, and is flushed to the device.
//  5. With backups, the old file gets a second name in the backup folder
//     (once the new file takes its name, the old one is the replaced text),
//     its contents flushed; where it cannot (another file system or owner,
//     other names, no links), it is copied there, flushed. After the
//     replacement that name gets the rights of a copy (private to the user).
//  6. The file at the path is checked against `expected` (changed_on_disk
//     when it is not the same; nothing has been replaced then).
//  7. The copy becomes backup 1 (older ones move up), durably, and only then
//  8. is the new file put in place of the old one (never over a file that
//     appeared where none was expected) and the folder flushed.
// A file with other names (hard links) is written in place instead, so that
// every name shows the new text, once its backup copy is backup 1: a crash
// mid-write leaves backup 1 holding the replaced text. Without a backup it is
// replaced as above and `not_kept.hard_links` says so.
// On any failure nothing is left behind, the file and the backups are as they
// were (a write in place that cannot be undone leaves the replaced text in
// backup 1), and the error is returned. A backup that cannot be made is
// skipped; it never fails the save.
Replaced replace_file(const std::filesystem::path& file, std::string_view text, const ReplaceOptions& options = {});

// replace_file with no backup and no expectation: a save over whatever is at
// the path, unless it changes meanwhile. An empty code on success.
std::error_code write_atomic(const std::filesystem::path& file, std::string_view bytes);

// The suffix of the temporary files of replacements.
inline constexpr std::string_view temporary_suffix = ".quillary-tmp";

namespace test_hooks {
// Called by every replacement once the new text (and any backup copy) has
// been written, just before the file at the path is checked and replaced,
// with the path about to be replaced; for tests that change the file at that
// moment. An empty function removes the hook.
void set_before_replace(std::function<void(const std::filesystem::path& target)> hook);
} // namespace test_hooks

} // namespace stowhold

template <>
struct std::is_error_code_enum<stowhold::SaveErrc> : std::true_type {};
