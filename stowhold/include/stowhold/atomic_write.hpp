#pragma once
// Replacing a file so that it is either fully the new text or still the old.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace stowhold {

// Writes `bytes` to "<file>.new" beside the file, flushes it to the device and
// renames it over the file. Returns the operating-system error of the step
// that failed (the file is then untouched and no ".new" is left), or an empty
// code. A file whose permissions allow no writing is not replaced
// (permission_denied). When the path is a symbolic link, the file it leads to
// is replaced and the link stays. The new file keeps the old one's owner and
// permission bits.
std::error_code write_atomic(const std::filesystem::path& file, std::string_view bytes);

} // namespace stowhold
