#pragma once
// The one canonical spelling of a file path, used to key shared records and
// backup directories.

#include <filesystem>

namespace stowhold {

// The path made absolute against the current directory, with `.` dropped and
// `..` folded into the name before it. Purely lexical: links are not followed
// and letter case is kept. Surplus `..` components stay; an empty path stays
// empty.
std::filesystem::path normalised_absolute(std::filesystem::path path);

} // namespace stowhold
