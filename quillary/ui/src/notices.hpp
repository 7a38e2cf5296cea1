#pragma once
// The notices above the active tab's document, in the warning colour: a save,
// reload or edit failed (and why), its file was deleted on disk, changed by
// another program while there are unsaved edits here (or cannot be read), it
// was changed in another tab, its folder cannot be watched. Each offers its
// answers as buttons.

#include "quillary/editor_app.hpp"

namespace quillary {

// Draws the active tab's notices and carries out each answer through the
// editor's state as soon as its notice is drawn.
void notices_ui(EditorApp& app);

} // namespace quillary
