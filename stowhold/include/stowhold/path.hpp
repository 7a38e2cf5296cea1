#pragma once
// Lexical path helpers: the one canonical spelling of a file path (used to key
// shared records and backup directories) and the parts of a path as a user
// means them.

#include <filesystem>
#include <optional>

namespace stowhold {

// The path made absolute against the current directory, with `.` dropped and
// `..` folded into the name before it. Purely lexical: links are not followed
// and letter case is kept. Surplus `..` components stay; an empty path stays
// empty.
std::filesystem::path normalised_absolute(std::filesystem::path path);

// The last name of a path, ignoring trailing separators and `.` components
// ("a/b/" and "a/b/." name b). No value for an empty path, a root alone or a
// path ending in `..`.
std::optional<std::filesystem::path> file_name_of(const std::filesystem::path& path);

// The path without its last component, by the same reading ("notes.txt" has
// the empty parent). No value for an empty path or a root alone.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& path);

} // namespace stowhold
