#pragma once
// The editor of one entry value, chosen by its key's type (target
// quillary_ui, which draws with the toolkit).
//
// Every type edits the value text: numbers and colours are read from the text
// each frame and written back only when the user changes them, so a value
// that does not read as its type stays as it is until the user acts.
//
//     std::string copy = entry.value;
//     if (quillary::value_widget(copy, schema.value_type(entry.key), base))
//         commands.push_back(SetValue{path, i, std::move(copy)});

#include "quillary/schema.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillary {

namespace value_layout {
inline constexpr float text_width = 280.0f;       // Text and Multiline fields, at least
inline constexpr float text_room = 40.0f;         // kept after them for the row's marks
inline constexpr int multiline_rows = 4;
inline constexpr float color_text_width = 160.0f; // the text beside a colour swatch
inline constexpr float path_width = 260.0f;
inline constexpr float preview_height = 48.0f;    // largest height of a path's picture
inline constexpr float slider_width = 200.0f;
inline constexpr float number_min_width = 80.0f;  // a number field grows with its text
inline constexpr float drag_speed = 0.1f;         // number change per point of pointer movement
} // namespace value_layout

// Draws the editor of `value` for `type` on the current line, its parts one
// after another, and edits the text in place. `base_directory` is the folder
// of the document's file, if it has one; only paths use it, for the preview.
// Returns whether the user changed the text in this frame. With
// `take_keyboard`, its field (the text of a colour, the typed form of a
// number) takes the keyboard.
bool value_widget(std::string& value, const ValueType& type,
                  const std::optional<std::filesystem::path>& base_directory, bool take_keyboard = false);

// Whether a field can edit `text` without losing any of it: ImGui's fields
// stop at the first NUL byte.
bool editable_in_field(std::string_view text);
// Shows a text no field can edit, read-only: each NUL as a visible mark, and
// a hover text saying why. The text itself stays as it is.
void sealed_field(const char* id, std::string_view text, float width);

// The file a Path value names: the value joined to the base directory (an
// absolute value stands alone), when that is an existing regular file. No
// file without a base directory.
std::optional<std::filesystem::path> path_preview_file(
    std::string_view value, const std::optional<std::filesystem::path>& base_directory);

// The "file://" address of a path for the toolkit's picture loader. "%" is
// escaped, so a name that happens to contain "%20" still names itself.
std::string file_address(const std::filesystem::path& path);

} // namespace quillary
