#pragma once
// New rows from the keyboard and the menu: an entry added to the selected
// section (or to the document's own entries with none selected), whose key
// then takes the keyboard, and a new section after the selected one (at the
// end with none selected), which becomes the selected one.

#include "shortcuts.hpp"

#include "quillary/command.hpp"
#include "quillary/document.hpp"
#include "quillary/field_focus.hpp"

#include "arbolet/selection.hpp"
#include "toolkit/id.hpp"

#include <vector>

namespace quillary {

// The commands of the keys' "add entry" and "new section", for the document
// as drawn; `fields` is the view's, `tree` its tree.
std::vector<Command> new_rows(const Shortcuts& keys, const Document& document, arbolet::Selection& selection,
                              FieldFocus& fields, toolkit::Id tree);

} // namespace quillary
