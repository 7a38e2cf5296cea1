#pragma once
// The menu bar: the "File", "Edit" and "Document" menus and the save
// indicator. It reports the choice; the file actions among them are carried
// out here, through the editor's state, the others by the frame's undo and
// the document view's step.

#include "quillary/editor_app.hpp"

#include <optional>

namespace quillary {

// What the user asked for through the menu, a shortcut or the save
// indicator; at most one per frame.
enum class MenuAction { NewTab, Open, Save, SaveAs, Reload, CloseTab, Quit, Undo, Redo, CopySections, CutSections,
                        PasteSections, Find, AddEntry, NewSection, MoveSectionUp, MoveSectionDown, IndentSection,
                        OutdentSection, RenameSection, RemoveSection };

// The menu bar, with the save indicator for `modified`.
std::optional<MenuAction> menu_ui(bool modified);

// Carries out the actions on tabs and files; the rest are for the document view.
void carry_out(EditorApp& app, MenuAction action);

} // namespace quillary
