#pragma once
// One directory of backups per file, under a per-user root, named after the
// hash of the file's canonical path so that every spelling of the path finds
// the same backups.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace stowhold {

// 64-bit FNV-1a of the bytes.
std::uint64_t fnv1a_64(std::string_view bytes);

// Where backup `n` of the file lives: <data dir or temp dir>/stowhold/<hash>/<name>.<n>.
std::filesystem::path backup_path(const std::filesystem::path& file, unsigned n);

// Creates the file's backup directory (private to the user) and checks it:
// the root and the file's directory must be real directories of this user,
// not links. Errors are ignored.
void ensure_backup_dir(const std::filesystem::path& file);

// Copies the file to backup 1 at once, after shifting backups n-1 to n for
// n = keep..2; backup 1 is replaced only by a whole copy. Best effort: nothing
// is reported. (A save does not call this: it copies the file before
// replacing it and puts the copy in place only once the file has been
// replaced; see replace_file.)
void rotate_backups(const std::filesystem::path& file, unsigned keep);

} // namespace stowhold
