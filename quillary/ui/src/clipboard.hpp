#pragma once
// Sections through the system clipboard: copy and cut put the selected
// sections there in the file's own format; paste reads the clipboard as a
// file and puts what it holds beside the selection.

#include "shortcuts.hpp"

#include "quillary/command.hpp"
#include "quillary/document.hpp"

#include "arbolet/selection.hpp"

#include <vector>

namespace quillary {

// Carries out the keys' copy, cut or paste; returns the commands of a cut or
// a paste (and selects what a paste put there).
std::vector<Command> section_clipboard(const Shortcuts& keys, const Document& document,
                                       arbolet::Selection& selection);

} // namespace quillary
