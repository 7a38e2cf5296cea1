#pragma once
// Text fields being edited.
//
// An ImGui text field that is being typed into keeps its own copy of the text
// and ignores changes to the bound value until it loses the keyboard. When
// the data underneath changes (undo, reload, taking another version), the
// owner of the data ends the edit first so the field never writes a stale
// buffer back:
//
//     if (undo_requested) { toolkit::end_text_edit(); doc.undo(); }
//
// ImGui's own Ctrl+Z / Ctrl+Y inside text fields is off by default
// (Context::set_text_field_undo) so the application's undo owns those keys.

#include "toolkit/id.hpp"

#include <optional>

namespace toolkit {

// The id of the text field being edited (it holds the keyboard), if any.
std::optional<Id> keyboard_focus();
bool has_keyboard_focus(Id id);
// Whether a widget takes typed keys this frame (a text field is edited).
// Shortcuts that are plain letters should wait while this is true.
bool wants_keyboard_input();
// Whether the user is in the middle of something with a widget: a field holds
// the keyboard, a button, drag field or slider is held, or a popup (a colour
// picker) is open. An owner that keeps undo steps commits only when this is
// false, so that one drag, one slide or one pick is one step.
bool widget_in_use();

// Ends the ongoing text edit, if any: the field lets go of the keyboard and
// shows the bound value again from the next time it is drawn; its own undo
// steps are dropped. Nothing is written back.
void end_text_edit();
// Ends the edit only if the field with `id` is the one being edited.
void end_text_edit(Id id);

} // namespace toolkit
