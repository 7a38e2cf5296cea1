#pragma once
// Line-based three-way merge of texts.

#include <optional>
#include <string>
#include <string_view>

namespace stowhold {

// Merges the changes from `base` to `ours` and from `base` to `theirs`. No
// value when both sides changed the same lines differently, or when any input
// is not UTF-8 text (invalid UTF-8, or a NUL byte).
std::optional<std::string> merge_text(std::string_view base, std::string_view ours, std::string_view theirs);

} // namespace stowhold
