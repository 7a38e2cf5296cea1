#pragma once
// Replacing a file so that it is either fully the new text or still the old,
// and only while it is still the file the caller last saw.

#include "stowhold/disk_state.hpp"

#include <filesystem>
#include <functional>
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
};

struct Replaced {
    std::error_code error;
    // After success, the file at the path, which holds the text (its `bytes`
    // left empty).
    DiskState state;
    // False when the file held the text already, so nothing was written and
    // no backup was made.
    bool written = false;
};

// Replaces the file at `file` by one holding `text`:
//  1. A file that holds the text already is left alone.
//  2. Only a regular file (or nothing) is replaced; a file whose permissions
//     allow no writing is refused (permission_denied). When the path is a
//     symbolic link, the file it leads to is replaced and the link stays.
//  3. The text goes to a new temporary file of a unique name beside the file,
//     ".<name>.<random>.quillary-tmp", made exclusively, given the old file's
//     owner and permission bits, and flushed to the device.
//  4. With backups, the old file is copied into the backup folder, flushed.
//  5. The file at the path is checked against `expected` (changed_on_disk
//     when it is not the same; nothing has been replaced then).
//  6. The temporary file is renamed over the file (never over a file that
//     appeared where none was expected), the folder is flushed, and only then
//     does the copy become backup 1 (older ones move up).
// On any failure the temporary file and the copy are removed, the file and
// the earlier backups are as they were, and the error is returned. A backup
// that cannot be made is skipped; it never fails the save.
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
