#pragma once
// The strip of open tabs above the document, shown while there are two or
// more: one row that scrolls sideways when they do not fit, with a list of
// all tabs beside it then, so that every tab stays in reach.

#include "quillary/editor_app.hpp"

#include <cstddef>
#include <optional>

namespace quillary {

// The tab the user clicked, by position.
std::optional<std::size_t> tab_strip(const EditorApp& app);

} // namespace quillary
