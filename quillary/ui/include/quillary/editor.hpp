#pragma once
// The editor frame: drawn once per frame into the current area, it follows
// the disk and the other tabs, reads the shortcuts, shows the menu bar with
// the save indicator, the tab strip, the notices about outside changes, the
// find bar, the active tab's document view and the unsaved-changes
// confirmation, and carries out what the user asked for.

#include "quillary/editor_app.hpp"

namespace quillary {

// Draws the editor, then carries out what the user asked for through the
// editor's state.
void editor_ui(EditorApp& app);

// The dialogs of the toolkit's context, for EditorApp.
SaveDialog toolkit_save_dialog();
OpenDialog toolkit_open_dialog();

} // namespace quillary
