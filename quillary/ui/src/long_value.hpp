#pragma once
// A value too long for a one-line field (a file pasted in whole, a blob):
// ImGui would copy and lay out all of it every frame, and its glyphs overflow
// what one draw list holds. Its row shows the start of it and its size
// instead; Edit opens it below the row in parts small enough for a field, and
// Done writes the parts back into the whole value at once, as one edit.

#include "quillary/document.hpp"

#include "arbolet/path.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

// Values longer than this many bytes are shown and edited as long values.
inline constexpr std::size_t long_value_bytes = 16 * 1024;
// How much of a long value one part holds, at most (a character is never cut).
inline constexpr std::size_t long_value_part_bytes = 16 * 1024;

inline bool is_long_value(std::string_view value) {
    return value.size() > long_value_bytes;
}

// Draws the long value of entry `entry` of the list at `path` on the current
// line: its start, its size and Edit, which opens it. With `take_keyboard`,
// its start takes the keyboard, where Return opens it.
void long_value_row(std::string_view value, const arbolet::NodePath& path, std::size_t entry, bool take_keyboard);
// Below the row, while it is open: the value's parts. Returns the whole new
// value when the user is done with changes.
std::optional<std::string> long_value_parts(std::string_view value, const arbolet::NodePath& path,
                                            std::size_t entry);

// entry_reads_back_as for an entry with a long value, worked out again only
// when the value is another.
const std::optional<std::string>& long_entry_reads_back_as(const Entry& entry);

// "100 MiB", "16.5 KiB", "12 bytes".
std::string byte_size(std::size_t bytes);

} // namespace quillary
