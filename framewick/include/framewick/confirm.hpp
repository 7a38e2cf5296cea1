#pragma once
// The unsaved-changes, overwrite and disk-conflict dialogs.
//
// Each is a floating window that is shown in exactly the frames in which the
// host calls it, and answers with the user's choice of that frame:
//
//     if (pending_close) {
//         if (auto answer = confirm::confirm_unsaved(toolkit::context(), "Save changes to notes.txt?"))
//             finish_close(*answer);
//     }
//
// Keys answer as well as buttons; a button clicked in the same frame as a key
// wins. Keyboard focus does not matter: the letters answer even while a text
// field elsewhere has the focus. Keys that answered are consumed.
//
// The buttons are marked (toolkit::mark) "confirm_unsaved.cancel", ".save" and
// ".discard", "confirm_overwrite.cancel" and ".overwrite",
// "confirm_changing_rows.cancel", ".show_first" and ".save_anyway", and
// "resolve_conflict.reload" and ".overwrite".

#include <toolkit/context.hpp>

#include <optional>
#include <string_view>

namespace framewick::confirm {

enum class UnsavedAnswer { Save, Discard, Cancel };
enum class ConflictAnswer { Reload, Overwrite };
enum class OverwriteAnswer { Overwrite, Cancel };
enum class ChangingRowsAnswer { SaveAnyway, Cancel, ShowFirst };

// "Unsaved changes", centred on the screen: `message`, then "Cancel (Esc)",
// "Save (S)" and "Discard (D)". Escape cancels whatever modifiers are held;
// S and D count only without any modifier.
std::optional<UnsavedAnswer> confirm_unsaved(toolkit::Context& context, std::string_view message);

// "Overwrite the file?", centred on the screen: `message`, then "Cancel
// (Esc)" and "Overwrite (O)". Escape cancels whatever modifiers are held; O
// counts only without any modifier.
std::optional<OverwriteAnswer> confirm_overwrite(toolkit::Context& context, std::string_view message);

// "Some rows will change", centred on the screen: `message`, then "Cancel
// (Esc)", "Show the first (F)" and "Save anyway (S)". Escape cancels whatever
// modifiers are held; F and S count only without any modifier.
std::optional<ChangingRowsAnswer> confirm_changing_rows(toolkit::Context& context, std::string_view message);

// "File changed on disk", at the top centre: offers to reload the file
// `name` or overwrite it. R and O answer without modifiers; nothing cancels.
std::optional<ConflictAnswer> resolve_conflict(toolkit::Context& context, std::string_view name);

} // namespace framewick::confirm
