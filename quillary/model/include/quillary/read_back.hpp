#pragma once
// The text format escapes nothing, so some keys, values and names do not read
// back as they stand: a line break starts a new line, a key cannot hold a
// blank, a key that starts with "#" is a header, outer blanks of a name are
// dropped, a blank line is nothing. These say what the file will hold
// instead, so the editor can show it before saving.

#include "quillary/document.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// Nothing when the entry reads back as it is; else what its line(s) will
// read back as, one description per line.
std::optional<std::string> entry_reads_back_as(const Entry& entry);
// The same for the header of a section named `name` at `depth` (1 for a
// top-level section).
std::optional<std::string> name_reads_back_as(std::string_view name, std::size_t depth);

} // namespace quillary
