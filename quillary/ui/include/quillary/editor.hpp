#pragma once
// The editor frame: drawn once per frame into the current area, it reads the
// shortcuts, shows the menu bar with the save indicator, the tab strip, the
// notices about outside changes, the active tab's document view and the
// unsaved-changes confirmation, and carries out what the user asked for.

#include "quillary/editor_app.hpp"

#include <optional>

namespace quillary {

// What the user asked for through the menu, a shortcut or the save
// indicator; at most one per frame.
enum class MenuAction { NewTab, Open, Save, SaveAs, Reload, CloseTab, Quit, CopySections, CutSections, PasteSections, Find,
                        MoveSectionUp, MoveSectionDown, IndentSection, OutdentSection, RenameSection,
                        RemoveSection };

// The answer to the changed-elsewhere notice.
enum class ElsewhereChoice { TakeTheirs, KeepMine };

// Draws the editor, then carries out what the user asked for through the
// editor's state.
void editor_ui(EditorApp& app);

// The menu bar: the "Document" menu and the save indicator for `modified`.
std::optional<MenuAction> menu_ui(bool modified);
std::optional<ConflictChoice> disk_conflict_ui(const Tab& tab, bool mergeable);
// The notice that another tab published a newer text.
std::optional<ElsewhereChoice> changed_elsewhere_ui(const Tab& tab);
// The notice that the tab's file is not watched; true once the user has read it.
bool unwatched_ui(const Tab& tab);
// The unsaved-changes confirmation while one is pending.
std::optional<ConfirmAnswer> confirm_close_ui(const EditorApp& app);

// The dialogs of the toolkit's context, for EditorApp.
SaveDialog toolkit_save_dialog();
OpenDialog toolkit_open_dialog();

} // namespace quillary
