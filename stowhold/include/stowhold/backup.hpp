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

// Creates the file's backup directory (private to the user). Errors are ignored.
void ensure_backup_dir(const std::filesystem::path& file);

// Before a save: shifts backups n-1 to n for n = keep..2 and copies the file
// to backup 1, replacing it only once the copy is whole. Best effort: nothing
// is reported and nothing here stops a save.
void rotate_backups(const std::filesystem::path& file, unsigned keep);

} // namespace stowhold
