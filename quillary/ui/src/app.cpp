/*
 * Draws one frame of the editor, then settles the window title and any close request from the
 * state the editor was left in.
 */
#include "quillary/app.hpp"

#include "quillary/editor.hpp"

#include "framewick/accent.hpp"

namespace quillary {

void App::ui(toolkit::Frame& frame) {
    editor_ui(editor_);

    std::string title = editor_.title(app_name);
    if (title != last_title_) {
        frame.set_title(title);
        last_title_ = std::move(title);
    }

    // Unsaved edits turn the close into editor_.quit(). close_allowed_ is set before
    // frame.close(), so a close that follows is not held back again.
    if (frame.close_requested() && !close_allowed_) {
        if (editor_.is_modified()) {
            frame.cancel_close();
            editor_.quit();
        } else {
            close_allowed_ = true;
        }
    }

    if (editor_.take_quit()) {
        close_allowed_ = true;
        frame.close();
    }
}

void configure_style(toolkit::Context& context) { framewick::accent::dress(context, 1.0f); }

} // namespace quillary
