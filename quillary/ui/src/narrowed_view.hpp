#pragma once
// The document narrowed to the sections that hold a match: a view of its own
// (its tree's open states and selection are not the whole document's), whose
// edits of entries and names are carried over to the document.

#include "quillary/command.hpp"
#include "quillary/narrowed.hpp"
#include "quillary/tab.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace quillary {

// Draws `narrowed`, made from `tab`'s document, and returns the edits made
// there as the document's own.
std::vector<Command> narrowed_view_ui(const Narrowed& narrowed, const Tab& tab,
                                      const std::optional<std::filesystem::path>& base_directory);

} // namespace quillary
