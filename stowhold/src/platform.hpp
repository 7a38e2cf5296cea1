#pragma once
// Every operating-system call of the saving layer, so that a port replaces
// this header's implementation only. Linux flavour: platform_linux.cpp.

#include "stowhold/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace stowhold::platform {

struct FileInfo {
    unsigned mode = 0; // permission bits, with set-id and sticky bits
    unsigned uid = 0;
    unsigned gid = 0;
    bool regular = false;
    bool directory = false;
    bool symlink = false;
};

// Metadata of the file a path names, following links; no value when it
// cannot be read (typically: there is no such file).
std::optional<FileInfo> file_info(const std::filesystem::path& path);
// The same, telling a file that does not exist (no value, `error` clear) from
// one whose metadata cannot be read (`error` set): a save must not take the
// second for the first.
std::optional<FileInfo> file_info(const std::filesystem::path& path, std::error_code& error);

// The user's local application-data directory, if the environment names one.
std::optional<std::filesystem::path> local_data_dir();
// The system's temporary directory.
std::filesystem::path temp_dir();
std::optional<std::filesystem::path> current_dir();

// The path with its chain of symbolic links followed to the final name, which
// is not a link (it may not exist). Directory components are left alone. An
// error when a name cannot be examined.
Result<std::filesystem::path, std::error_code> resolve_links(const std::filesystem::path& path);

// Whether saving may replace this existing file: its permission bits allow
// writing at all, and this process may write it.
bool may_replace(const std::filesystem::path& path, const FileInfo& info);

// Creates `path` exclusively (never through a link), private to the owner,
// writes `bytes`, gives it the ownership and permission bits of `like` (or
// the default bits of a new file when there is none) and flushes it to the
// device. On failure the file is removed again.
std::error_code write_new_file(const std::filesystem::path& path, std::string_view bytes,
                               const std::optional<FileInfo>& like);

// Copies a regular file to a new private file (mode 0600) at `to`,
// replacing whatever is there without following a link at `to`.
std::error_code copy_to_private_file(const std::filesystem::path& from,
                                     const std::filesystem::path& to);

std::error_code rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
void remove_file(const std::filesystem::path& path);
// Flushes a directory's entries, so that a rename inside it survives a crash.
void sync_directory(const std::filesystem::path& dir);

// Creates the directory and its missing ancestors, each new one private.
void create_private_dirs(const std::filesystem::path& dir);
// Makes sure `dir` is a private directory of this user, creating it (mode
// 0700) when missing: false when it is a link, not a directory or owned by
// someone else. An own directory open to others is closed to them.
bool claim_private_dir(const std::filesystem::path& dir);

// The whole contents of a regular file.
Result<std::string, std::error_code> read_file(const std::filesystem::path& path);

} // namespace stowhold::platform
