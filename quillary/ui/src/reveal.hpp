#pragma once
// Bringing a section of the tree into view: a match the find bar moved to, a
// row the user asked to see before saving.

#include "arbolet/path.hpp"
#include "arbolet/selection.hpp"
#include "toolkit/id.hpp"

namespace quillary {

// Opens the sections around `section` (and the section itself when its
// entries are to be seen) and selects it, which the tree then scrolls into
// view. Nothing for the document's own entries (an empty path).
void reveal(toolkit::Id tree, const arbolet::NodePath& section, bool open_it, arbolet::Selection& selection);

} // namespace quillary
