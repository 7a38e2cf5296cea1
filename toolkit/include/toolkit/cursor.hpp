#pragma once
// Pointer cursors.
//
// Call `toolkit::set_cursor(Cursor::Grabbing)` in every frame in which the
// cursor should show; without a call in a frame the cursor is whatever ImGui
// asks for (arrow, text beam over text fields, resize arrows, ...). The
// shell uses GLFW's standard shapes and, for the shapes GLFW 3.3 lacks
// (grabbing hand, not-allowed), small images of our own (detail/cursor_images.hpp).

namespace toolkit {

enum class Cursor {
    Default,    // whatever ImGui wants this frame
    Arrow,
    Hand,       // pointing hand: something clickable
    Grabbing,   // closed hand: dragging
    NotAllowed, // a drop here is not allowed
    TextInput,
    ResizeHorizontal,
    ResizeVertical,
    Hidden,
};

// Sets the cursor for the current frame of the current context.
void set_cursor(Cursor cursor);

} // namespace toolkit
